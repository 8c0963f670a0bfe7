#!/bin/sh
# Makes the test PKI with the openssl command: a root CA, an intermediate CA and
# client certificates packed as PKCS#12 files the way the certificate store
# meets them in practice.  Everything is generated into OUTDIR (the build tree);
# no key material lives in the repository.
#
#   usage: make-test-certs.sh OUTDIR
#
# OUTDIR/p12/:
#   empresa-a.pfx        leaf A, key, empty password
#   empresa-senha.p12    leaf B, key, password 1234
#   empresa-cadeia.pfx   leaf A, key, intermediate and root (empty password)
#   empresa-legacy.p12   leaf A, key, RC2-40/3DES + SHA-1 MAC, password 1234
#   vencido.pfx          leaf C, key, expired on 2021-01-01 (empty password)
#   sem-chave.p12        leaf A without its key (empty password)
#   sem-cn.pfx           leaf D whose subject has no common name (empty password)
#   empresa-b.pfx        leaf B, key, empty password (a second company, CNPJ 11222333000181)
#   empresa-san.pfx      leaf E: CNPJ 33000167000101 only in the subject's alternative name
#                        (ICP-Brasil other name 2.16.76.1.3.3), common name without it (empty password)
# OUTDIR/pem/: the same keys and certificates as PEM, for the command-line checkers.
set -eu
out=${1:?usage: make-test-certs.sh OUTDIR}
mkdir -p "$out/work" "$out/p12" "$out/pem"
w=$out/work
cd "$w"
q() { "$@" >/dev/null 2>&1 || { echo "make-test-certs: failed: $*" >&2; "$@"; exit 1; }; }

cat > ca.ext <<'X'
basicConstraints=critical,CA:TRUE
keyUsage=critical,keyCertSign,cRLSign
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
X
cat > leaf.ext <<'X'
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,nonRepudiation,keyEncipherment
extendedKeyUsage=clientAuth,emailProtection
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
X

q openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.crt -days 7300 -sha256 \
  -set_serial 1 -subj "/C=BR/O=AC RAIZ TESTE/CN=AC Raiz de Teste" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
q openssl req -newkey rsa:2048 -nodes -keyout inter.key -out inter.csr -subj "/C=BR/O=AC TESTE/CN=AC Intermediaria de Teste"
q openssl x509 -req -in inter.csr -CA root.crt -CAkey root.key -set_serial 2 -days 7000 -sha256 \
  -extfile ca.ext -out inter.crt

# leaf NAME SERIAL SUBJECT
leaf() {
  q openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "$3"
  q openssl x509 -req -in "$1.csr" -CA inter.crt -CAkey inter.key -set_serial "$2" -days 3650 -sha256 \
    -extfile leaf.ext -out "$1.crt"
}
# Serials chosen so that one needs a leading zero byte in DER and one does not.
leaf a 0x8001A3FF "/C=BR/ST=SP/L=Sao Paulo/O=EMPRESA TESTE LTDA/CN=EMPRESA TESTE LTDA:12345678000195"
leaf b 0x01A3FF "/C=BR/ST=SP/O=OUTRA EMPRESA SA/CN=OUTRA EMPRESA SA:11222333000181"
leaf d 0x0D "/C=BR/ST=RJ/O=EMPRESA SEM CN LTDA"
cat leaf.ext > san.ext
echo "subjectAltName=otherName:2.16.76.1.3.3;PRINTABLESTRING:33000167000101" >> san.ext
q openssl req -newkey rsa:2048 -nodes -keyout e.key -out e.csr -subj "/C=BR/ST=RJ/O=TERCEIRA EMPRESA SA/CN=TERCEIRA EMPRESA SA"
q openssl x509 -req -in e.csr -CA inter.crt -CAkey inter.key -set_serial 0x0E -days 3650 -sha256 \
  -extfile san.ext -out e.crt

# The expired certificate needs fixed past dates: `openssl ca` takes them.
mkdir -p ca.db && : > ca.db/index.txt && echo 0C > ca.db/serial
cat > ca.cnf <<X
[ ca ]
default_ca = teste
[ teste ]
dir = $w/ca.db
database = $w/ca.db/index.txt
new_certs_dir = $w/ca.db
serial = $w/ca.db/serial
certificate = $w/inter.crt
private_key = $w/inter.key
default_md = sha256
policy = livre
unique_subject = no
copy_extensions = none
[ livre ]
countryName = optional
stateOrProvinceName = optional
organizationName = optional
commonName = supplied
[ folha ]
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,nonRepudiation,keyEncipherment
extendedKeyUsage=clientAuth,emailProtection
X
q openssl req -newkey rsa:2048 -nodes -keyout c.key -out c.csr \
  -subj "/C=BR/ST=SP/O=EMPRESA VENCIDA ME/CN=EMPRESA VENCIDA ME:99888777000166"
q openssl ca -batch -config ca.cnf -extensions folha -startdate 20200101000000Z -enddate 20210101000000Z \
  -in c.csr -out c.crt -notext

cat root.crt > chain.pem
cat inter.crt >> chain.pem
p=../p12
q openssl pkcs12 -export -inkey a.key -in a.crt -name "empresa a" -passout pass: -out $p/empresa-a.pfx
q openssl pkcs12 -export -inkey b.key -in b.crt -name "empresa b" -passout pass:1234 -out $p/empresa-senha.p12
q openssl pkcs12 -export -inkey a.key -in a.crt -certfile chain.pem -name "empresa a" -passout pass: \
  -out $p/empresa-cadeia.pfx
q openssl pkcs12 -export -legacy -inkey a.key -in a.crt -name "empresa a" -passout pass:1234 \
  -out $p/empresa-legacy.p12
q openssl pkcs12 -export -inkey c.key -in c.crt -name "vencido" -passout pass: -out $p/vencido.pfx
q openssl pkcs12 -export -nokeys -in a.crt -name "sem chave" -passout pass: -out $p/sem-chave.p12
q openssl pkcs12 -export -inkey d.key -in d.crt -name "sem cn" -passout pass: -out $p/sem-cn.pfx
q openssl pkcs12 -export -inkey b.key -in b.crt -name "empresa b" -passout pass: -out $p/empresa-b.pfx
q openssl pkcs12 -export -inkey e.key -in e.crt -name "empresa san" -passout pass: -out $p/empresa-san.pfx

for n in root inter a b c d e; do cp "$n.crt" "../pem/$n.crt"; done
for n in a b c d e; do cp "$n.key" "../pem/$n.key"; done
cp chain.pem ../pem/chain.pem
touch ../stamp
