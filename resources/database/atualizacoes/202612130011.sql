/*
  The XML import finds issuers and customers by the digits of their document
  (the stored CGC or CGCCPF without ".", "-", "/" and blanks). Without an index
  on that expression every import read the whole register; these are the
  indexes a new database gets. Each is made only when the database does not
  have it yet, so the script changes nothing on a database made since, and a
  second run changes nothing either.
*/
SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_CADASTRO_DOCUMENTO')) THEN
        EXECUTE STATEMENT
            'CREATE INDEX IX_CADASTRO_DOCUMENTO ON CADASTRO COMPUTED BY (replace(replace(replace(replace(' ||
            'coalesce(CGCCPF, ''''), ''.'', ''''), ''-'', ''''), ''/'', ''''), '' '', ''''))'
            WITH AUTONOMOUS TRANSACTION;
    IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_SINTEGRA_INFO_DOCUMENTO')) THEN
        EXECUTE STATEMENT
            'CREATE INDEX IX_SINTEGRA_INFO_DOCUMENTO ON SINTEGRA_INFO COMPUTED BY (replace(replace(replace(replace(' ||
            'coalesce(CGC, ''''), ''.'', ''''), ''-'', ''''), ''/'', ''''), '' '', ''''))'
            WITH AUTONOMOUS TRANSACTION;
END^
SET TERM ; ^
