/*
  The volumes' number of an invoice becomes text: the NF-e's nVol is text of
  up to 60 characters ("1 a 12", "A-3"), and an empty one is left out of the
  document. The stored whole numbers become their decimal text ("12").

  Published with the program update (Scripts/ on the update server), run by the
  update routine on databases made before the change; on a database made since,
  the column already has this type and the statement changes nothing.
*/
ALTER TABLE PEDIDOS ALTER COLUMN TRANSP_NRO TYPE VARCHAR(60);
