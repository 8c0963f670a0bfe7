#pragma once

#include "platform/decimal/Decimal.h"

#include <QDate>
#include <QString>

// The child rows of an invoice as plain records: what the invoice pages keep
// in their lists between a load and a save, and what the save writes.
// Numbers are exact decimals; codes chosen from a list keep the list index
// (-1 when nothing was chosen).

// One item (a row of PEDIDOS_ITENS). Columns of the item list in brackets.
struct ItemPedido {
    int codPedidosItens = 0;   // the stored row's key; 0 before the first save
    QString referencia;        // caption  REF_PRODUTOS
    QString produto;           // 0        PRODUTO
    int cfop = 0;              // 1        CFOP
    QString ean;               // 2        CEAN, CEANTRIB
    QString ncm;               // 3        NCM
    QString unidade;           // 4        APR_UND, UN_TRIB
    Decimal quantidade;        // 5        QUANTIDADE, QTD_TRIB (3 decimals)
    Decimal valorUnitario;     // 6        PRC_VENDA, VALOR_UNTRIB
    Decimal valorUnitCom;      // 7        VALOR_UNIT_COM
    Decimal subtotal;          // 8        SUBTOTAL
    Decimal baseIcms;          // 9        BASE_ICMS
    Decimal aliquotaIcms;      // 10       ALIQUOTA_ICMS
    Decimal valorIcms;         // 11       VALOR_ICMS
    Decimal baseIpi;           // 12       BASE_IPI
    Decimal aliquotaIpi;       // 13       ALIQUOTA_IPI
    Decimal valorIpi;          // 14       VALOR_IPI
    Decimal basePis;           // 15       VALOR_BC_PIS
    Decimal aliquotaPis;       // 16       ALIQ_PIS
    Decimal valorPis;          // 17       VALOR_PIS
    Decimal baseCofins;        // 18       VALOR_BC_COFINS
    Decimal aliquotaCofins;    // 19       ALIQ_COFINS
    Decimal valorCofins;       // 20       VALOR_COFINS
    Decimal percDesconto;      // 21       PERC_DESCONTO
    Decimal valorDesconto;     // 22       VALOR_DESCONTO
    Decimal valorTotTrib;      // 23       VTOTTRIB
    int codProduto = 0;        // 24       COD_PRODUTOS
    QString sitIcms;           // 25       S_TRIB
    QString sitIpi;            // 26       CST_IPI
    QString sitPis;            // 27       CST_PIS
    QString sitCofins;         // 28       CST_COFINS
    int origem = -1;           // 29       ORIGEM_MERCADORIA
    QString codEnqIpi;         // 30       COD_ENQ_IPI
    int modalidadeIcms = -1;   // 31       MODBC_ICMS (kept as text)
    Decimal baseII;            // 32       BASE_II
    Decimal valorII;           // 33       VALOR_II
    Decimal despesaAduaneira;  // 34       VALOR_DESP_ADU
    Decimal valorIof;          // 35       VALOR_IOF
    QString classeEnqIpi;      // 36       CLASSE_ENQ_IPI
    int modalidadeIcmsSt = -1; // 37       ICMSSN_MODBCST
    Decimal reducaoIcmsSt;     // 38       ICMSSN_PREDBCST
    Decimal margemIcmsSt;      // 39       ICMSSN_PMVAST
    Decimal baseIcmsSt;        // 40       ICMSSN_VBCST
    Decimal aliquotaIcmsSt;    // 41       ICMSSN_PICMSST
    Decimal valorIcmsSt;       // 42       ICMSSN_VICMSST
    Decimal valorOutros;       // 43       VALOR_OUTROS
    QString cest;              // 44       CEST
};

// A billing installment (COBRANCA_NFE); an empty due date is stored as NULL.
struct Duplicata {
    QString numero;   // NUM_DUPLICATA
    QDate vencimento; // DATA_VENC
    Decimal valor;    // VALOR
};

// A payment (FORMA_PAGAMENTO): the texts chosen in the lists and their codes.
struct Pagamento {
    QString formaPagamento;    // INDPAG, text of "Forma de Pagamento"
    QString meioPagamento;     // DESC_FORMA_PAGAMENTO
    Decimal valor;             // VALOR_PAGTO
    QString tipoIntegracao;    // TP_INTEGRACAO, list index as text ("" when none)
    QString cnpjCredenciadora; // CNPJ_CREDENCIADORA
    QString bandeira;          // DESC_BANDEIRA_CARTAO
    QString numAutorizacao;    // NUM_AUTORIZACAO
    QString codPagamento;      // FORMA_PAGAMENTO, two digits of the means
    QString codBandeira;       // BANDEIRA_CARTAO
    QString codIndPag;         // COD_INDPAG
};

// A referenced document (NOTA_REFERENCIADA): 0 NF-e, 1 CT-e, 2 paper invoice.
struct NotaReferenciada {
    int tipoDoc = -1;    // TIPO_DOC
    QString chaveAcesso; // CHAVE_ACESSO
    QString serie;       // SERIE
    QString numero;      // NUM_NF
    QString modelo;      // MODELO_DOC
    QString cnpj;        // CNPJ
    QString uf;          // UF (text shown)
    QString anoMes;      // ANO_MES (AAMM)
    int codUf = 0;       // COD_UF, 0 when none
};

// An import declaration of an invoice item (IMPORTACAO_NFE). The two lists
// store their index: 0 is the empty entry.
struct DeclaracaoImportacao {
    int codImportacao = 0; // key, from the insert
    int codPedidos = 0;
    int codPedidosItens = 0;
    int codProdutos = 0;
    QString numero; // NUMERO
    QDate data;     // DATA, stored "yyyy-mm-dd"
    QString codExportador;
    Decimal valorAfrmm;
    int codTransporte = 0; // COD_TRANSPORTE, with its text TRANSPORTE
    QString transporte;
    int codTipoImportacao = 0; // COD_TIPO_IMPORTACAO, with TIPO_IMPORTACAO
    QString tipoImportacao;
    QString localAduaneiro;
    QString ufAduaneiro;
    int codUfAduaneiro = 0;
    QDate dataAduaneiro; // DATA_ADUANEIRO, stored "yyyy-mm-dd"
    QString cnpjAdquirente;
    QString ufAdquirente;
    int codUfAdquirente = 0; // 0 when no state was chosen
};

// An addition of a declaration (ADICAO_IMPORTACAO_NFE).
struct AdicaoImportacao {
    int codAdicao = 0; // COD_ADICAO_IMPORTACAO_NFE, from the insert
    int codImportacao = 0;
    QString numeroImportacao; // NUMERO_IMPORTACAO, the declaration's number
    QString numero;           // NUMERO
    Decimal desconto;         // DESCONTO
    QString numeroDrawback;   // NUMERO_DRAWBACK
    QString codFabricante;    // COD_FABRICANTE
};
