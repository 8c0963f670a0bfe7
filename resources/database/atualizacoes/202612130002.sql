/*
  Unit values keep the decimals the NF-e carries (up to 10): the product's
  price and the item's commercial, net and taxable unit values become
  NUMERIC(18,10). Firebird cannot raise the scale of a column in place, so
  each column is copied into a new one, dropped, and the new one renamed to
  the old name at the old place. Every step commits on its own and each one
  first reads what the catalogue holds now: a run stopped half-way is
  finished by the next one without losing a value, and on a database made
  since (the columns already have 10 decimals) nothing changes.
*/
SET TERM ^ ;
EXECUTE BLOCK AS
    DECLARE TABELA VARCHAR(63);
    DECLARE COLUNA VARCHAR(63);
    DECLARE NOVA VARCHAR(63);
    DECLARE ESCALA INTEGER;
    DECLARE ANTES INTEGER;
    DECLARE TEM_NOVA INTEGER;
BEGIN
    FOR SELECT T, C FROM (
            SELECT CAST('PRODUTOS' AS VARCHAR(63)) T, CAST('PRC_VENDA' AS VARCHAR(63)) C FROM RDB$DATABASE
            UNION ALL SELECT 'PEDIDOS_ITENS', 'PRC_VENDA' FROM RDB$DATABASE
            UNION ALL SELECT 'PEDIDOS_ITENS', 'VALOR_UNIT_COM' FROM RDB$DATABASE
            UNION ALL SELECT 'PEDIDOS_ITENS', 'VALOR_UNTRIB' FROM RDB$DATABASE)
        INTO :TABELA, :COLUNA DO
    BEGIN
        NOVA = COLUNA || '_10';
        -- The old column's decimals and the count of columns in front of it
        -- (nothing when it is gone), and whether the new one exists.
        EXECUTE STATEMENT (
            'SELECT MAX(-F.RDB$FIELD_SCALE), MAX((SELECT COUNT(*) FROM RDB$RELATION_FIELDS P ' ||
            ' WHERE P.RDB$RELATION_NAME = R.RDB$RELATION_NAME AND P.RDB$FIELD_POSITION < R.RDB$FIELD_POSITION)) ' ||
            'FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE ' ||
            'WHERE R.RDB$RELATION_NAME = ? AND R.RDB$FIELD_NAME = ?') (TABELA, COLUNA)
            WITH AUTONOMOUS TRANSACTION INTO :ESCALA, :ANTES;
        EXECUTE STATEMENT (
            'SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? AND RDB$FIELD_NAME = ?') (TABELA, NOVA)
            WITH AUTONOMOUS TRANSACTION INTO :TEM_NOVA;
        IF (ESCALA IS NOT NULL AND ESCALA < 10) THEN
        BEGIN
            IF (TEM_NOVA = 0) THEN
                EXECUTE STATEMENT 'ALTER TABLE ' || TABELA || ' ADD ' || NOVA || ' NUMERIC(18,10)'
                    WITH AUTONOMOUS TRANSACTION;
            EXECUTE STATEMENT 'UPDATE ' || TABELA || ' SET ' || NOVA || ' = ' || COLUNA
                WITH AUTONOMOUS TRANSACTION;
            EXECUTE STATEMENT 'ALTER TABLE ' || TABELA || ' DROP ' || COLUNA
                WITH AUTONOMOUS TRANSACTION;
            TEM_NOVA = 1;
        END
        ELSE IF (ESCALA IS NULL AND TEM_NOVA = 1) THEN
            -- An earlier run dropped the old column: the copy goes where the
            -- new column stands.
            EXECUTE STATEMENT (
                'SELECT (SELECT COUNT(*) FROM RDB$RELATION_FIELDS P ' ||
                ' WHERE P.RDB$RELATION_NAME = R.RDB$RELATION_NAME AND P.RDB$FIELD_POSITION < R.RDB$FIELD_POSITION) ' ||
                'FROM RDB$RELATION_FIELDS R WHERE R.RDB$RELATION_NAME = ? AND R.RDB$FIELD_NAME = ?') (TABELA, NOVA)
                WITH AUTONOMOUS TRANSACTION INTO :ANTES;
        ELSE
            TEM_NOVA = 0;
        IF (TEM_NOVA = 1) THEN
        BEGIN
            EXECUTE STATEMENT 'ALTER TABLE ' || TABELA || ' ALTER COLUMN ' || NOVA || ' TO ' || COLUNA
                WITH AUTONOMOUS TRANSACTION;
            EXECUTE STATEMENT 'ALTER TABLE ' || TABELA || ' ALTER COLUMN ' || COLUNA || ' POSITION ' || (ANTES + 1)
                WITH AUTONOMOUS TRANSACTION;
        END
    END
END^
SET TERM ; ^
