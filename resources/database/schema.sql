/*
  Schema of the program's local database (Firebird 3, dialect 3, UTF8).

  Run by the database creation routine through the script runner, on a fresh
  file, before the reference data of data/*.csv is loaded. Later changes come
  as update scripts run the same way; never edit a table here without also
  shipping the update script that brings existing databases along.

  Conventions:
  - Names are unquoted, so the catalogue holds them in upper case and every
    statement may spell them in any case (sitNFe, SITNFE and sitnfe are one
    column; so are vFCP and VFCP).
  - Every table the program writes, except LOGNFE, has one integer key that
    the database assigns: a generator and a BEFORE INSERT trigger fill the key
    when the insert leaves it out or passes NULL, and INSERT ... RETURNING
    hands the new key back.
  - Money and tax totals are NUMERIC(18,3); quantities, unit prices and rates
    NUMERIC(18,4). A copy column is at least as wide as the register column or
    entry control it is copied from.
*/

/* ---------------------------------------------------------------- invoices */

CREATE TABLE PEDIDOS (
    COD_PEDIDOS               INTEGER NOT NULL,
    COD_EMITENTE              INTEGER,
    COD_CLI_DESTINATARIO      INTEGER,
    MODELO_NF                 CHAR(2),
    SERIE_NF                  VARCHAR(10),
    NUM_NF                    VARCHAR(30),
    DATAHORA_EMISSAO          TIMESTAMP,
    DATAHORA_SAIDAENTRADA     TIMESTAMP,
    TP_NF                     INTEGER,
    TIPO_EMIS_NFE             INTEGER,
    FIN_NFE                   INTEGER,
    IDDEST                    INTEGER,
    INDFINAL                  INTEGER,
    INDPRESS                  INTEGER,
    NATUREZA_OP               VARCHAR(255),
    UF_EMITENTE_NFE           INTEGER,
    COD_MUNFG                 INTEGER,
    TP_AMB                    INTEGER,
    TIPO_IMP_DANFE            INTEGER,
    AUTXML_CNPJCPF            VARCHAR(14),
    CHAVE_NFE                 VARCHAR(50),
    COD_NF                    INTEGER,
    COD_DV                    INTEGER,

    /* issuer copy */
    NOME_EMITENTE             VARCHAR(65),
    NOME_FANTASIA_EMITENTE    VARCHAR(65),
    CNPJ_EMITENTE             VARCHAR(30),
    IE_EMITENTE               VARCHAR(30),
    IM_EMITENTE               VARCHAR(16),
    CNAE_EMITENTE             VARCHAR(15),
    CRT_EMITENTE              INTEGER,
    FONE_EMITENTE             VARCHAR(30),
    EMAIL_EMITENTE            VARCHAR(255),
    ENDERECO_EMITENTE         VARCHAR(65),
    NRO_EMITENTE              VARCHAR(65),
    COMPLEMENTO_EMITENTE      VARCHAR(65),
    BAIRRO_EMITENTE           VARCHAR(65),
    CEP_EMITENTE              VARCHAR(30),
    CIDADE_EMITENTE           VARCHAR(65),
    UF_EMITENTE               VARCHAR(3),
    PAIS_EMITENTE             VARCHAR(65),
    COD_MUN_EMITENTE          INTEGER,
    COD_UF_EMITENTE           INTEGER,
    COD_PAIS_EMITENTE         INTEGER,

    /* recipient copy; name, district and city as wide as the register's */
    NOME_DESTINATARIO         VARCHAR(65),
    CNPJ_DESTINATARIO         VARCHAR(30),
    IE_DESTINATARIO           VARCHAR(30),
    INDIE_DESTINATARIO        INTEGER,
    FONE_DESTINATARIO         VARCHAR(30),
    EMAIL_DESTINATARIO        VARCHAR(65),
    ENDERECO_DESTINATARIO     VARCHAR(255),
    NRO_DESTINATARIO          VARCHAR(65),
    COMPLEMENTO_DESTINATARIO  VARCHAR(65),
    BAIRRO_DESTINATARIO       VARCHAR(65),
    CEP_DESTINATARIO          VARCHAR(30),
    CIDADE_DESTINATARIO       VARCHAR(65),
    UF_DESTINATARIO           VARCHAR(3),
    PAIS_DESTINATARIO         VARCHAR(65),
    COD_MUN_DESTINATARIO      INTEGER,
    COD_UF_DESTINATARIO       INTEGER,
    COD_PAIS_DESTINATARIO     INTEGER,

    /* pick-up place; a new invoice without a place of its own copies the
       issuer's register document, as wide as the register's */
    END_RETIRADA_DIF          INTEGER,
    CPFCNPJ_RETIRADA          VARCHAR(30),
    LOGRADOURO_RETIRADA       VARCHAR(255),
    NUMERO_RETIRADA           VARCHAR(65),
    COMPLEMENTO_RETIRADA      VARCHAR(65),
    BAIRRO_RETIRADA           VARCHAR(65),
    MUN_RETIRADA              VARCHAR(65),
    COD_MUN_RETIRADA          INTEGER,
    UF_RETIRADA               VARCHAR(3),
    COD_UF_RETIRADA           INTEGER,
    CEP_RETIRADA              VARCHAR(30),
    PAIS_RETIRADA             VARCHAR(65),
    COD_PAIS_RETIRADA         INTEGER,

    /* delivery place; likewise the customer's register document */
    END_ENTREGA_DIF           INTEGER,
    CPFCNPJ_ENTREGA           VARCHAR(30),
    LOGRADOURO_ENTREGA        VARCHAR(255),
    NUMERO_ENTREGA            VARCHAR(65),
    COMPLEMENTO_ENTREGA       VARCHAR(65),
    BAIRRO_ENTREGA            VARCHAR(65),
    MUN_ENTREGA               VARCHAR(65),
    COD_MUN_ENTREGA           INTEGER,
    UF_ENTREGA                VARCHAR(3),
    COD_UF_ENTREGA            INTEGER,
    CEP_ENTREGA               VARCHAR(30),
    PAIS_ENTREGA              VARCHAR(65),
    COD_PAIS_ENTREGA          INTEGER,

    /* transport; name and municipality as wide as the carrier register's,
       kind, brand and number of the volumes as wide as an imported
       document's (the number is text, as nVol; databases made when it was an
       integer get it from atualizacoes/202612150020.sql) */
    TRANSP_FRETE_CONTA        VARCHAR(30),
    TRANSP_NOME               VARCHAR(65),
    TRANSP_CNPJ_CPF           VARCHAR(30),
    TRANSP_IE                 VARCHAR(30),
    TRANSP_ENDER              VARCHAR(255),
    TRANSP_MUNICIPIO          VARCHAR(65),
    TRANSP_UF                 VARCHAR(2),
    TRANSP_PLACA_VEICULO      VARCHAR(30),
    TRANSP_UF_VEICULO         VARCHAR(2),
    TRANSP_REBOQUE_P1         VARCHAR(30),
    TRANSP_REBOQUE_P2         VARCHAR(30),
    TRANSP_UF_P1              VARCHAR(2),
    TRANSP_UF_P2              VARCHAR(2),
    TRANSP_QNT                INTEGER,
    TRANSP_ESPECIE            VARCHAR(60),
    TRANSP_MARCA              VARCHAR(60),
    TRANSP_NRO                VARCHAR(60),
    TRANSP_PESO_B             NUMERIC(18,3),
    TRANSP_PESO_L             NUMERIC(18,3),

    /* totals */
    BASE_ICMS                 NUMERIC(18,3),
    VALOR_ICMS                NUMERIC(18,3),
    VALOR_ICMS_DESONERADO     NUMERIC(18,3),
    BASE_ICMS_SUBST           NUMERIC(18,3),
    VALOR_ICMS_SUBST          NUMERIC(18,3),
    VALOR_ISENTO_ICMS         NUMERIC(18,3),
    vFCP                      NUMERIC(18,3),
    vFCPST                    NUMERIC(18,3),
    vFCPSTRET                 NUMERIC(18,3),
    vFCPUFDEST                NUMERIC(18,3),
    vICMSUFDEST               NUMERIC(18,3),
    ICMSUFREMET               NUMERIC(18,3),
    BASE_IPI                  NUMERIC(18,3),
    VALOR_IPI                 NUMERIC(18,3),
    VALOR_ISENTO_IPI          NUMERIC(18,3),
    vIPIDEVOL                 NUMERIC(18,3),
    VALOR_TOTAL_II            NUMERIC(18,3),
    VALOR_PIS                 NUMERIC(18,3),
    VALOR_COFINS              NUMERIC(18,3),
    VALOR_FRETE               NUMERIC(18,3),
    VALOR_SEGURO              NUMERIC(18,3),
    DESCONTO                  NUMERIC(18,3),
    VALOR_TOTAL_OUTROS        NUMERIC(18,3),
    VALOR_TOTALPRODUTO        NUMERIC(18,3),
    VALOR_TOTALNF             NUMERIC(18,3),
    VTOTTRIB                  NUMERIC(18,3),
    VALOR_TROCO               NUMERIC(18,3),

    /* billing summary */
    NUMERO_FATURA             VARCHAR(60),
    VALOR_ORIGINAL_FATURA     NUMERIC(18,3),
    VALOR_DESCONTO_FATURA     NUMERIC(18,3),
    VALOR_LIQUIDO_FATURA      NUMERIC(18,3),

    /* additional information: 960 characters as typed, up to 5000 from an imported document */
    INFADFISCO                BLOB SUB_TYPE TEXT,
    INFO_COMPLEMENTAR         VARCHAR(5000),

    /* workflow state, files and protocol */
    sitNFe                    INTEGER,
    STATUS                    INTEGER,
    SITUACAO_NF               VARCHAR(2),
    XML                       VARCHAR(255),
    XML_ASSINATURA            VARCHAR(255),
    XML_LOTE                  VARCHAR(255),
    XML_TRANSMISSAO           VARCHAR(255),
    XML_CONSULTA              VARCHAR(255),
    XML_RETORNO               VARCHAR(255),
    PATH                      VARCHAR(255),
    PDF_PATH                  VARCHAR(255),
    num_Rec                   VARCHAR(20),
    num_Prot                  VARCHAR(20),
    cStat                     VARCHAR(5),
    dhrecbto_envnfe           TIMESTAMP,
    DATAHORA_AUTORIZACAO      VARCHAR(19),
    DATAHORA_CANCELAMENTO     TIMESTAMP,
    nSeqEvento                INTEGER,

    /* contingency: when the invoice was first sent in a contingency form, and why */
    DHCONT                    TIMESTAMP,
    XJUST                     VARCHAR(256),

    CONSTRAINT PK_PEDIDOS PRIMARY KEY (COD_PEDIDOS)
);

/* The invoice list is ordered by date of issue, newest first. */
CREATE DESCENDING INDEX IX_PEDIDOS_EMISSAO ON PEDIDOS (DATAHORA_EMISSAO);
CREATE INDEX IX_PEDIDOS_NUM_NF ON PEDIDOS (NUM_NF);

CREATE TABLE PEDIDOS_ITENS (
    COD_PEDIDOS_ITENS         INTEGER NOT NULL,
    COD_PEDIDOS               INTEGER,
    COD_PRODUTOS              INTEGER,
    NUM_ITEM                  INTEGER,
    REF_PRODUTOS              VARCHAR(60),
    PRODUTO                   VARCHAR(120),
    CEAN                      VARCHAR(14),
    CEANTRIB                  VARCHAR(14),
    NCM                       VARCHAR(20),
    CEST                      VARCHAR(10),
    CFOP                      INTEGER,
    APR_UND                   VARCHAR(10),
    UN_TRIB                   VARCHAR(10),
    QUANTIDADE                NUMERIC(18,4),
    QTD_TRIB                  NUMERIC(18,4),
    PRC_VENDA                 NUMERIC(18,10),
    VALOR_UNIT_COM            NUMERIC(18,10),
    VALOR_UNTRIB              NUMERIC(18,10),
    SUBTOTAL                  NUMERIC(18,4),
    PERC_DESCONTO             NUMERIC(18,4),
    VALOR_DESCONTO            NUMERIC(18,4),
    VALOR_OUTROS              NUMERIC(18,4),
    IND_TOT                   INTEGER,
    VTOTTRIB                  NUMERIC(18,4),
    /* tax situation codes: COD_ST of SITUACAO_TRIBUTARIA */
    S_TRIB                    VARCHAR(3),
    CST_IPI                   VARCHAR(3),
    CST_PIS                   VARCHAR(3),
    CST_COFINS                VARCHAR(3),
    ORIGEM_MERCADORIA         INTEGER,
    /* ICMS; the base mode is a list index kept as text ("-1" when none) */
    MODBC_ICMS                VARCHAR(5),
    BASE_ICMS                 NUMERIC(18,4),
    ALIQUOTA_ICMS             NUMERIC(18,4),
    VALOR_ICMS                NUMERIC(18,4),
    /* ICMS by substitution, normal regime */
    MODBCST                   INTEGER,
    PERC_MVAST                NUMERIC(18,4),
    PERC_REDBCST              NUMERIC(18,4),
    VALOR_BCST                NUMERIC(18,4),
    ALIQ_ICMSST               NUMERIC(18,4),
    VALOR_ICMSST              NUMERIC(18,4),
    /* ICMS of the simple national regime */
    ICMSSN_MODBCST            INTEGER,
    ICMSSN_PMVAST             NUMERIC(18,4),
    ICMSSN_PREDBCST           NUMERIC(18,4),
    ICMSSN_VBCST              NUMERIC(18,4),
    ICMSSN_PICMSST            NUMERIC(18,4),
    ICMSSN_VICMSST            NUMERIC(18,4),
    ICMSSN_PREDBC             NUMERIC(18,4),
    ICMSSN_PCREDSN            NUMERIC(18,4),
    ICMSSN_VCREDICMSSN        NUMERIC(18,4),
    /* IPI */
    COD_ENQ_IPI               VARCHAR(10),
    CLASSE_ENQ_IPI            VARCHAR(10),
    BASE_IPI                  NUMERIC(18,4),
    ALIQUOTA_IPI              NUMERIC(18,4),
    VALOR_IPI                 NUMERIC(18,4),
    /* import duty */
    BASE_II                   NUMERIC(18,4),
    VALOR_II                  NUMERIC(18,4),
    VALOR_DESP_ADU            NUMERIC(18,4),
    VALOR_IOF                 NUMERIC(18,4),
    /* PIS and COFINS */
    VALOR_BC_PIS              NUMERIC(18,4),
    ALIQ_PIS                  NUMERIC(18,4),
    VALOR_PIS                 NUMERIC(18,4),
    VALOR_BC_COFINS           NUMERIC(18,4),
    ALIQ_COFINS               NUMERIC(18,4),
    VALOR_COFINS              NUMERIC(18,4),

    CONSTRAINT PK_PEDIDOS_ITENS PRIMARY KEY (COD_PEDIDOS_ITENS)
);
CREATE INDEX IX_PEDIDOS_ITENS_PEDIDO ON PEDIDOS_ITENS (COD_PEDIDOS);

CREATE TABLE COBRANCA_NFE (
    COD_COBRANCA_NFE          INTEGER NOT NULL,
    COD_PEDIDOS               INTEGER,
    NUM_DUPLICATA             VARCHAR(60),
    DATA_VENC                 DATE,
    VALOR                     NUMERIC(18,3),
    NUM_ITEM                  INTEGER,
    CONSTRAINT PK_COBRANCA_NFE PRIMARY KEY (COD_COBRANCA_NFE)
);
CREATE INDEX IX_COBRANCA_NFE_PEDIDO ON COBRANCA_NFE (COD_PEDIDOS);
/* The window's installment list opens in due-date order at every start: the
   index gives its first rows without sorting every installment stored.
   Databases made before it get it from atualizacoes/202612150100.sql. */
CREATE INDEX IX_COBRANCA_NFE_VENCIMENTO ON COBRANCA_NFE (DATA_VENC);

/* Payments: the list texts as chosen and the codes the document carries. */
CREATE TABLE FORMA_PAGAMENTO (
    COD_FORMA_PAGAMENTO       INTEGER NOT NULL,
    COD_PEDIDOS               INTEGER,
    INDPAG                    VARCHAR(60),
    COD_INDPAG                VARCHAR(2),
    DESC_FORMA_PAGAMENTO      VARCHAR(60),
    FORMA_PAGAMENTO           VARCHAR(2),
    VALOR_PAGTO               NUMERIC(18,3),
    TP_INTEGRACAO             VARCHAR(2),
    CNPJ_CREDENCIADORA        VARCHAR(14),
    DESC_BANDEIRA_CARTAO      VARCHAR(60),
    BANDEIRA_CARTAO           VARCHAR(2),
    NUM_AUTORIZACAO           VARCHAR(20),
    CONSTRAINT PK_FORMA_PAGAMENTO PRIMARY KEY (COD_FORMA_PAGAMENTO)
);
CREATE INDEX IX_FORMA_PAGAMENTO_PEDIDO ON FORMA_PAGAMENTO (COD_PEDIDOS);

/* Referenced documents: TIPO_DOC 0 NF-e, 1 CT-e, 2 paper invoice. */
CREATE TABLE NOTA_REFERENCIADA (
    COD_NOTA_REFERENCIADA     INTEGER NOT NULL,
    COD_PEDIDOS               INTEGER,
    TIPO_DOC                  INTEGER,
    CHAVE_ACESSO              VARCHAR(50),
    UF                        VARCHAR(3),
    COD_UF                    INTEGER,
    ANO_MES                   VARCHAR(4),
    CNPJ                      VARCHAR(14),
    MODELO_DOC                VARCHAR(10),
    SERIE                     VARCHAR(10),
    NUM_NF                    VARCHAR(30),
    CONSTRAINT PK_NOTA_REFERENCIADA PRIMARY KEY (COD_NOTA_REFERENCIADA)
);
CREATE INDEX IX_NOTA_REFERENCIADA_PEDIDO ON NOTA_REFERENCIADA (COD_PEDIDOS);

/* Import declarations of an invoice item; dates are kept as "yyyy-mm-dd" text. */
CREATE TABLE IMPORTACAO_NFE (
    COD_IMPORTACAO            INTEGER NOT NULL,
    COD_PEDIDOS               INTEGER,
    COD_PEDIDOS_ITENS         INTEGER,
    COD_PRODUTOS              INTEGER,
    NUMERO                    VARCHAR(30),
    DATA                      VARCHAR(10),
    COD_EXPORTADOR            VARCHAR(60),
    VALOR_AFRMM               NUMERIC(18,3),
    TRANSPORTE                VARCHAR(60),
    COD_TRANSPORTE            INTEGER,
    TIPO_IMPORTACAO           VARCHAR(60),
    COD_TIPO_IMPORTACAO       INTEGER,
    LOCAL_ADUANEIRO           VARCHAR(60),
    UF_ADUANEIRO              VARCHAR(3),
    COD_UF_ADUANEIRO          INTEGER,
    DATA_ADUANEIRO            VARCHAR(10),
    CNPJ_ADQUIRENTE           VARCHAR(14),
    UF_ADQUIRENTE             VARCHAR(3),
    COD_UF_ADQUIRENTE         INTEGER,
    CONSTRAINT PK_IMPORTACAO_NFE PRIMARY KEY (COD_IMPORTACAO)
);
CREATE INDEX IX_IMPORTACAO_NFE_ITEM ON IMPORTACAO_NFE (COD_PEDIDOS_ITENS);
CREATE INDEX IX_IMPORTACAO_NFE_PEDIDO ON IMPORTACAO_NFE (COD_PEDIDOS, COD_PRODUTOS);

CREATE TABLE ADICAO_IMPORTACAO_NFE (
    COD_ADICAO_IMPORTACAO_NFE INTEGER NOT NULL,
    COD_IMPORTACAO            INTEGER,
    NUMERO                    VARCHAR(10),
    COD_FABRICANTE            VARCHAR(60),
    DESCONTO                  NUMERIC(18,3),
    NUMERO_DRAWBACK           VARCHAR(20),
    NUMERO_IMPORTACAO         VARCHAR(30),
    CONSTRAINT PK_ADICAO_IMPORTACAO_NFE PRIMARY KEY (COD_ADICAO_IMPORTACAO_NFE)
);
CREATE INDEX IX_ADICAO_IMPORTACAO_NFE_DI ON ADICAO_IMPORTACAO_NFE (COD_IMPORTACAO);

/* Registered events: correction letters (110110) and cancellations (110111). */
CREATE TABLE EVENTO_NFE (
    COD_EVENTO_NFE            INTEGER NOT NULL,
    COD_PEDIDOS               INTEGER,
    ID                        VARCHAR(60),
    CORGAO_UF                 INTEGER,
    TP_AMB                    INTEGER,
    CPF_CNPJ                  VARCHAR(30),
    CHAVE_NFE                 VARCHAR(50),
    DATAHORA_EVENTO           TIMESTAMP,
    TP_EVENTO                 VARCHAR(10),
    NSEQEVENTO                INTEGER,
    VERSAO_EVENTO             VARCHAR(10),
    DESC_EVENTO               VARCHAR(60),
    XCORRECAO                 VARCHAR(1000),
    XCOND_USO                 VARCHAR(2000),
    XJUSTIFICATIVA            VARCHAR(255),
    NUM_PROT_NF               VARCHAR(20),
    XML_ASSINATURA            VARCHAR(255),
    XML_RETORNO               VARCHAR(255),
    NUM_PROT_RET_EVENTO       VARCHAR(20),
    DATAHORA_REGEVENTO        TIMESTAMP,
    CONSTRAINT PK_EVENTO_NFE PRIMARY KEY (COD_EVENTO_NFE)
);
CREATE INDEX IX_EVENTO_NFE_PEDIDO ON EVENTO_NFE (COD_PEDIDOS);

/* Registered number voidings; the year, model, series and numbers are kept as typed. */
CREATE TABLE INUTILIZACAO_NF (
    COD_INUTILIZACAO_NF       INTEGER NOT NULL,
    DATAHORA_INUT             VARCHAR(19),
    NUM_PROT_NF               VARCHAR(20),
    TP_AMB                    INTEGER,
    SERVICO                   VARCHAR(20),
    COD_UF                    INTEGER,
    ANO                       VARCHAR(10),
    CNPJ                      VARCHAR(30),
    MOD_DOC                   VARCHAR(10),
    SERIE_NF                  VARCHAR(10),
    NUM_INI                   VARCHAR(10),
    NUM_FIN                   VARCHAR(10),
    JUSTIFICATIVA             VARCHAR(255),
    ID                        VARCHAR(60),
    XML_ASSINAR               VARCHAR(255),
    XML_ASSINADAS             VARCHAR(255),
    XML_RETORNO               VARCHAR(255),
    STATUS                    VARCHAR(5),
    MOTIVO                    VARCHAR(255),
    CONSTRAINT PK_INUTILIZACAO_NF PRIMARY KEY (COD_INUTILIZACAO_NF)
);

/* The next homologation number of each issuer (CNPJ without punctuation)
   and series (as a number: "001" is series 1), advanced in the transaction
   that gives the number to an invoice. Production numbers live in the
   issuer's row (SINTEGRA_INFO.NUM_PROX_NF); databases made before get this
   table, seeded from their invoices and voidings, from
   atualizacoes/202612150040.sql. */
CREATE TABLE NUMERACAO_HOMOLOGACAO (
    CNPJ                      VARCHAR(14) NOT NULL,
    SERIE                     INTEGER NOT NULL,
    PROX_NF                   BIGINT NOT NULL,
    CONSTRAINT PK_NUMERACAO_HOMOLOGACAO PRIMARY KEY (CNPJ, SERIE)
);

/* One row per workflow step; an audit trail without a key. */
CREATE TABLE LOGNFE (
    COD_PEDIDOS               INTEGER,
    VERSAODLL                 VARCHAR(10),
    FNC_NFE                   VARCHAR(60),
    nNF                       VARCHAR(30),
    STATUS_TRANSMISSAO        VARCHAR(10),
    STATUS_RETORNO            VARCHAR(10),
    XML_TRANSMISSAO           VARCHAR(255),
    XML_RETORNO               VARCHAR(255),
    DATAHORA                  TIMESTAMP
);
CREATE INDEX IX_LOGNFE_PEDIDO ON LOGNFE (COD_PEDIDOS);

/* --------------------------------------------------------------- registers */

/* Issuers. NUM_PROX_NF is the next invoice number; COD_ENVLOTE and
   COD_ENVLOTE_EVENTO are the last batch numbers used. NRO is the address
   number as typed ("S/N", "120-A"), as long as the NF-e's nro; databases
   made when it was an integer get it from atualizacoes/202612130001.sql. */
CREATE TABLE SINTEGRA_INFO (
    COD_SINTEGRA_INFO         INTEGER NOT NULL,
    NOME_CONTRIBUINTE         VARCHAR(65),
    NOME_FANTASIA             VARCHAR(65),
    CGC                       VARCHAR(30),
    INSC_EST                  VARCHAR(30),
    INSC_MUNICIPAL            VARCHAR(16),
    CNAE                      VARCHAR(15),
    CRT                       INTEGER,
    LOGRADOURO                VARCHAR(65),
    NRO                       VARCHAR(60),
    COMPLEMENTO               VARCHAR(65),
    BAIRRO                    VARCHAR(65),
    MUNICIPIO                 VARCHAR(65),
    COD_MUNICIPIO             INTEGER,
    UF                        VARCHAR(3),
    COD_UF                    INTEGER,
    CEP                       VARCHAR(30),
    PAIS                      VARCHAR(65),
    COD_PAIS                  INTEGER,
    TELEFONE                  VARCHAR(30),
    EMAIL                     VARCHAR(255),
    PATH_ARQUIVOS             VARCHAR(255),
    LOGO_PATH                 VARCHAR(255),
    SERIE_NF                  INTEGER,
    MODELO_NF                 INTEGER,
    NUM_PROX_NF               INTEGER DEFAULT 1,
    COD_ENVLOTE               INTEGER DEFAULT 0,
    cod_envlote_evento        INTEGER DEFAULT 0,
    CONSTRAINT PK_SINTEGRA_INFO PRIMARY KEY (COD_SINTEGRA_INFO)
);

/* Customers (TIPO 'C') and carriers (TIPO 'T'). */
CREATE TABLE CADASTRO (
    CODCLI                    INTEGER NOT NULL,
    TIPO                      VARCHAR(1),
    NOME                      VARCHAR(65),
    CGCCPF                    VARCHAR(30),
    INSCEST                   VARCHAR(30),
    INDIE_CLIENTE             INTEGER,
    ENDERECO                  VARCHAR(255),
    NRO                       VARCHAR(65),
    REFERENCIA                VARCHAR(65),
    BAIRRO                    VARCHAR(65),
    CIDADE                    VARCHAR(65),
    COD_CIDADE                INTEGER,
    UF                        VARCHAR(3),
    COD_UF                    INTEGER,
    CEP                       VARCHAR(30),
    PAIS                      VARCHAR(65),
    COD_PAIS                  INTEGER,
    FONE                      VARCHAR(30),
    EMAIL                     VARCHAR(65),
    CONSTRAINT PK_CADASTRO PRIMARY KEY (CODCLI)
);
/* The name searches list by name: the index gives their first rows without sorting the register. */
CREATE INDEX IX_CADASTRO_NOME ON CADASTRO (NOME);

/* The XML import finds issuers and customers by the digits of their document,
   whatever punctuation was typed ("11.222.333/0001-81" is 11222333000181).
   These indexes hold exactly the expression of those lookups, which must
   spell it the same way to use them; databases made before they existed get
   them from atualizacoes/202612130011.sql. */
CREATE INDEX IX_CADASTRO_DOCUMENTO ON CADASTRO
    COMPUTED BY (replace(replace(replace(replace(coalesce(CGCCPF, ''), '.', ''), '-', ''), '/', ''), ' ', ''));
CREATE INDEX IX_SINTEGRA_INFO_DOCUMENTO ON SINTEGRA_INFO
    COMPUTED BY (replace(replace(replace(replace(coalesce(CGC, ''), '.', ''), '-', ''), '/', ''), ' ', ''));

CREATE TABLE PRODUTOS (
    COD_PRODUTOS              INTEGER NOT NULL,
    NOME                      VARCHAR(120),
    REFERENCIA                VARCHAR(60),
    EAN                       VARCHAR(14),
    NCM                       VARCHAR(20),
    CEST                      VARCHAR(10),
    APR_UND                   VARCHAR(10),
    PRC_VENDA                 NUMERIC(18,10),
    ALIQUOTA_ICMS             NUMERIC(18,4),
    ALIQUOTA_IPI              NUMERIC(18,4),
    ALIQUOTA_COFINS           NUMERIC(18,4),
    CONSTRAINT PK_PRODUTOS PRIMARY KEY (COD_PRODUTOS)
);
CREATE INDEX IX_PRODUTOS_REFERENCIA ON PRODUTOS (REFERENCIA);

/* ------------------------------------------------- reference tables (read only) */

/* States by IBGE code; 99 'EX' stands for abroad. */
CREATE TABLE UF (
    COD_UF_IBGE               INTEGER NOT NULL,
    DESC_UF                   VARCHAR(2) NOT NULL,
    CONSTRAINT PK_UF PRIMARY KEY (COD_UF_IBGE)
);

/* Countries by their BACEN code (the NF-e country table). */
CREATE TABLE PAISES (
    COD_PAIS_BACEN            INTEGER NOT NULL,
    DESC_PAIS                 VARCHAR(80) NOT NULL,
    CONSTRAINT PK_PAISES PRIMARY KEY (COD_PAIS_BACEN)
);

/* Municipalities; the row with COD_MUN 0 is the foreign municipality
   (9999999, "EXTERIOR"), which the state searches leave out. */
CREATE TABLE MUNICIPIO (
    COD_MUN                   INTEGER NOT NULL,
    COD_MUN_IBGE              INTEGER NOT NULL,
    DESC_MUN                  VARCHAR(60) NOT NULL,
    CONSTRAINT PK_MUNICIPIO PRIMARY KEY (COD_MUN),
    CONSTRAINT UQ_MUNICIPIO_IBGE UNIQUE (COD_MUN_IBGE)
);
CREATE INDEX IX_MUNICIPIO_DESC ON MUNICIPIO (DESC_MUN);

CREATE TABLE CFOP_CODIGO (
    COD_CFOP_CODIGO           INTEGER NOT NULL,
    DESC_OPERACAO             VARCHAR(400) NOT NULL,
    CONSTRAINT PK_CFOP_CODIGO PRIMARY KEY (COD_CFOP_CODIGO)
);

/* Tax situations: one row per code and tax, so a code shared by two taxes
   (ICMS 00 and IPI 00, PIS 01 and COFINS 01) has a row, a description and
   flags of its own. ENABLED marks the codes the NF-e generation can write;
   SIMPLES_NACIONAL the CSOSN codes of the simple national regime. */
CREATE TABLE SITUACAO_TRIBUTARIA (
    COD_SITUACAO_TRIBUTARIA   INTEGER NOT NULL,
    COD_ST                    VARCHAR(3) NOT NULL,
    DESCRICAO                 VARCHAR(200) NOT NULL,
    ICMS                      SMALLINT DEFAULT 0 NOT NULL,
    IPI                       SMALLINT DEFAULT 0 NOT NULL,
    PIS                       SMALLINT DEFAULT 0 NOT NULL,
    COFINS                    SMALLINT DEFAULT 0 NOT NULL,
    SIMPLES_NACIONAL          SMALLINT DEFAULT 0 NOT NULL,
    ENABLED                   SMALLINT DEFAULT 0 NOT NULL,
    CONSTRAINT PK_SITUACAO_TRIBUTARIA PRIMARY KEY (COD_SITUACAO_TRIBUTARIA),
    CONSTRAINT UQ_SITUACAO_TRIBUTARIA UNIQUE (COD_ST, ICMS, IPI, PIS, COFINS)
);

/* ------------------------------------------------------ keys on insert */

CREATE SEQUENCE GEN_PEDIDOS;
CREATE SEQUENCE GEN_PEDIDOS_ITENS;
CREATE SEQUENCE GEN_COBRANCA_NFE;
CREATE SEQUENCE GEN_FORMA_PAGAMENTO;
CREATE SEQUENCE GEN_NOTA_REFERENCIADA;
CREATE SEQUENCE GEN_IMPORTACAO_NFE;
CREATE SEQUENCE GEN_ADICAO_IMPORTACAO_NFE;
CREATE SEQUENCE GEN_EVENTO_NFE;
CREATE SEQUENCE GEN_INUTILIZACAO_NF;
CREATE SEQUENCE GEN_SINTEGRA_INFO;
CREATE SEQUENCE GEN_CADASTRO;
CREATE SEQUENCE GEN_PRODUTOS;

/* The change counters of the registers searched as the user types (issuers,
   customers and carriers, products): the program holds their names in memory
   and moves a register's counter once a save of it is committed; a search
   that sees the counter move loads the names anew. */
CREATE SEQUENCE GEN_BUSCAS_SINTEGRA_INFO;
CREATE SEQUENCE GEN_BUSCAS_CADASTRO;
CREATE SEQUENCE GEN_BUSCAS_PRODUTOS;

SET TERM ^ ;

CREATE TRIGGER PEDIDOS_BI FOR PEDIDOS ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.COD_PEDIDOS IS NULL) THEN NEW.COD_PEDIDOS = NEXT VALUE FOR GEN_PEDIDOS;
END^

CREATE TRIGGER PEDIDOS_ITENS_BI FOR PEDIDOS_ITENS ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.COD_PEDIDOS_ITENS IS NULL) THEN NEW.COD_PEDIDOS_ITENS = NEXT VALUE FOR GEN_PEDIDOS_ITENS;
END^

CREATE TRIGGER COBRANCA_NFE_BI FOR COBRANCA_NFE ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.COD_COBRANCA_NFE IS NULL) THEN NEW.COD_COBRANCA_NFE = NEXT VALUE FOR GEN_COBRANCA_NFE;
END^

CREATE TRIGGER FORMA_PAGAMENTO_BI FOR FORMA_PAGAMENTO ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.COD_FORMA_PAGAMENTO IS NULL) THEN NEW.COD_FORMA_PAGAMENTO = NEXT VALUE FOR GEN_FORMA_PAGAMENTO;
END^

CREATE TRIGGER NOTA_REFERENCIADA_BI FOR NOTA_REFERENCIADA ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.COD_NOTA_REFERENCIADA IS NULL) THEN NEW.COD_NOTA_REFERENCIADA = NEXT VALUE FOR GEN_NOTA_REFERENCIADA;
END^

CREATE TRIGGER IMPORTACAO_NFE_BI FOR IMPORTACAO_NFE ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.COD_IMPORTACAO IS NULL) THEN NEW.COD_IMPORTACAO = NEXT VALUE FOR GEN_IMPORTACAO_NFE;
END^

CREATE TRIGGER ADICAO_IMPORTACAO_NFE_BI FOR ADICAO_IMPORTACAO_NFE ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.COD_ADICAO_IMPORTACAO_NFE IS NULL) THEN
        NEW.COD_ADICAO_IMPORTACAO_NFE = NEXT VALUE FOR GEN_ADICAO_IMPORTACAO_NFE;
END^

CREATE TRIGGER EVENTO_NFE_BI FOR EVENTO_NFE ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.COD_EVENTO_NFE IS NULL) THEN NEW.COD_EVENTO_NFE = NEXT VALUE FOR GEN_EVENTO_NFE;
END^

/* The voiding insert passes the issuer's code in the key column, which repeats
   for every voiding of that issuer; the key is therefore always the
   database's own, whatever the insert passes. */
CREATE TRIGGER INUTILIZACAO_NF_BI FOR INUTILIZACAO_NF ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    NEW.COD_INUTILIZACAO_NF = NEXT VALUE FOR GEN_INUTILIZACAO_NF;
END^

CREATE TRIGGER SINTEGRA_INFO_BI FOR SINTEGRA_INFO ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.COD_SINTEGRA_INFO IS NULL) THEN NEW.COD_SINTEGRA_INFO = NEXT VALUE FOR GEN_SINTEGRA_INFO;
END^

CREATE TRIGGER CADASTRO_BI FOR CADASTRO ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.CODCLI IS NULL) THEN NEW.CODCLI = NEXT VALUE FOR GEN_CADASTRO;
END^

CREATE TRIGGER PRODUTOS_BI FOR PRODUTOS ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.COD_PRODUTOS IS NULL) THEN NEW.COD_PRODUTOS = NEXT VALUE FOR GEN_PRODUTOS;
END^

SET TERM ; ^

COMMIT;
