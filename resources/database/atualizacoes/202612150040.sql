/*
  Homologation numbers are counted per issuer and series in the database
  (NUMERACAO_HOMOLOGACAO) instead of by one counter of the settings file for
  every issuer. The table is made only where missing; each issuer's series
  then starts after the largest homologation number it has used, on its
  invoices (TP_AMB 2) or in a voiding asked for in homologation, so no number
  is given twice. A counter already further on is left as it is, so a second
  run changes nothing. Numbers that are not numbers are passed over.
*/
SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'NUMERACAO_HOMOLOGACAO')) THEN
        EXECUTE STATEMENT 'CREATE TABLE NUMERACAO_HOMOLOGACAO (
            CNPJ VARCHAR(14) NOT NULL,
            SERIE INTEGER NOT NULL,
            PROX_NF BIGINT NOT NULL,
            CONSTRAINT PK_NUMERACAO_HOMOLOGACAO PRIMARY KEY (CNPJ, SERIE))'
            WITH AUTONOMOUS TRANSACTION;
END^

EXECUTE BLOCK AS
    DECLARE VARIABLE DOC VARCHAR(30);
    DECLARE VARIABLE SERIE_TEXTO VARCHAR(10);
    DECLARE VARIABLE NUMERO_TEXTO VARCHAR(30);
    DECLARE VARIABLE SERIE INTEGER;
    DECLARE VARIABLE NUMERO BIGINT;
    DECLARE VARIABLE PROXIMO BIGINT;
BEGIN
    FOR SELECT CNPJ_EMITENTE, SERIE_NF, NUM_NF FROM PEDIDOS
        WHERE TP_AMB = 2 AND NUM_NF IS NOT NULL
        UNION ALL
        SELECT CNPJ, SERIE_NF, NUM_FIN FROM INUTILIZACAO_NF
        WHERE TP_AMB = 2 AND NUM_FIN IS NOT NULL
        INTO :DOC, :SERIE_TEXTO, :NUMERO_TEXTO DO
    BEGIN
        DOC = REPLACE(REPLACE(REPLACE(TRIM(COALESCE(DOC, '')), '.', ''), '/', ''), '-', '');
        BEGIN
            IF (TRIM(COALESCE(SERIE_TEXTO, '')) = '') THEN
                SERIE = 0;
            ELSE
                SERIE = CAST(TRIM(SERIE_TEXTO) AS INTEGER);
            NUMERO = CAST(TRIM(NUMERO_TEXTO) AS BIGINT);
            IF (CHAR_LENGTH(DOC) <= 14 AND NUMERO >= 1) THEN
            BEGIN
                PROXIMO = NULL;
                SELECT PROX_NF FROM NUMERACAO_HOMOLOGACAO WHERE CNPJ = :DOC AND SERIE = :SERIE INTO :PROXIMO;
                IF (PROXIMO IS NULL) THEN
                    INSERT INTO NUMERACAO_HOMOLOGACAO (CNPJ, SERIE, PROX_NF) VALUES (:DOC, :SERIE, :NUMERO + 1);
                ELSE IF (PROXIMO <= NUMERO) THEN
                    UPDATE NUMERACAO_HOMOLOGACAO SET PROX_NF = :NUMERO + 1 WHERE CNPJ = :DOC AND SERIE = :SERIE;
            END
            WHEN ANY DO
                NUMERO = NULL;
        END
    END
END^
SET TERM ; ^
