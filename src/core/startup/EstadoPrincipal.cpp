#include "core/startup/EstadoPrincipal.h"

QString PastaArquivos;
QString NumeroNotaAtual;
QString VersaoAtual;
bool ExportandoXml = false;
int CodigoEmitenteAtual = 0;
int CodigoClienteAtual = 0;
int CodigoProdutoAtual = 0;
