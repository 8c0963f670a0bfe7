/*
  The issuer's address number becomes text: "S/N" and numbers with letters
  ("120-A") are numbers of an address too, and the NF-e's nro is text of up to
  60 characters. The stored whole numbers become their decimal text ("120").

  Published with the program update (Scripts/ on the update server), run by the
  update routine on databases made before the change; on a database made since,
  the column already has this type and the statement changes nothing.
*/
ALTER TABLE SINTEGRA_INFO ALTER COLUMN NRO TYPE VARCHAR(60);
