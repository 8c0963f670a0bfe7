/*
 * Defines the shared values; texts start empty and codes zero.
 */
#include "core/startup/EstadoPrincipal.h"

QString PastaArquivos;
QString NumeroNotaAtual;
QString VersaoAtual;
int CodigoEmitenteAtual = 0;
int CodigoClienteAtual = 0;
int CodigoProdutoAtual = 0;
