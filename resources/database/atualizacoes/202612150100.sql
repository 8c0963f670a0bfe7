/*
  The window opens its installment list (COBRANCA_NFE by due date) at every
  start. Without an index on the due date the engine sorted every installment
  stored before the window could show, a wait that grows with the invoices
  issued; this is the index a new database gets. It is made only when the
  database does not have it yet, so the script changes nothing on a database
  made since, and a second run changes nothing either.
*/
SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_COBRANCA_NFE_VENCIMENTO')) THEN
        EXECUTE STATEMENT 'CREATE INDEX IX_COBRANCA_NFE_VENCIMENTO ON COBRANCA_NFE (DATA_VENC)'
            WITH AUTONOMOUS TRANSACTION;
END^
SET TERM ; ^
