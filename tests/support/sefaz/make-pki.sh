#!/bin/sh
# Certificates for the local tax-authority double, generated into OUTDIR (the
# build tree); no key material lives in the repository.
#
#   usage: make-pki.sh OUTDIR [CLIENTDIR]
#
# OUTDIR/clientes/   the test PKI of tests/support/certs (client PKCS#12 files
#                    issued by the test CA, their PEM forms): a link to
#                    CLIENTDIR when given (the build's test certificates, made
#                    there when missing), else made here
# OUTDIR/servidor/   ca.crt (the root the program must trust for the double),
#                    server.crt/server.key (127.0.0.1 and localhost),
#                    clientca.pem (the CAs whose clients the double accepts)
# OUTDIR/outro/      a second, unrelated CA with a client certificate
#                    (outro.crt/outro.key), which the double must refuse
set -eu
out=${1:?usage: make-pki.sh OUTDIR [CLIENTDIR]}
clients=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)

if [ -n "$clients" ]; then
  [ -f "$clients/stamp" ] || sh "$here/../certs/make-test-certs.sh" "$clients"
  [ -L "$out/clientes" ] || rm -rf "$out/clientes"
  ln -sfn "$clients" "$out/clientes"
elif [ ! -f "$out/clientes/stamp" ]; then
  sh "$here/../certs/make-test-certs.sh" "$out/clientes"
fi
# The double accepts the clients of the current test CA (remade with the build).
mkdir -p "$out/servidor"
cp "$out/clientes/pem/chain.pem" "$out/servidor/clientca.pem"
[ -f "$out/stamp" ] && exit 0

s=$out/servidor
cd "$s"
q() { "$@" >/dev/null 2>&1 || { echo "make-pki: failed: $*" >&2; "$@"; exit 1; }; }
q openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.crt -days 7300 -sha256 \
  -subj "/C=BR/O=DUBLE SEFAZ/CN=Raiz do servidor de teste" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
q openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj "/C=BR/O=DUBLE SEFAZ/CN=127.0.0.1"
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n' > server.ext
q openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -set_serial 0x5E -days 7000 -sha256 \
  -extfile server.ext -out server.crt

o=$out/outro
mkdir -p "$o"
cd "$o"
q openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.crt -days 7300 -sha256 \
  -subj "/C=BR/O=OUTRA AC/CN=AC alheia" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
q openssl req -newkey rsa:2048 -nodes -keyout outro.key -out outro.csr -subj "/C=BR/O=ESTRANHO/CN=ESTRANHO:11111111000191"
printf 'extendedKeyUsage=clientAuth\nkeyUsage=critical,digitalSignature,keyEncipherment\n' > outro.ext
q openssl x509 -req -in outro.csr -CA ca.crt -CAkey ca.key -set_serial 7 -days 3650 -sha256 \
  -extfile outro.ext -out outro.crt
touch "$out/stamp"
