#!/usr/bin/env bash
# Makes a test CA and certificates signed by it in folder $1:
#   ca.pem/ca.der/ca.key          the CA, trusted by the harness prefixes
#   server.pem/server.key         localhost (DNS:localhost, IP:127.0.0.1), valid
#   expired.pem/expired.key       localhost, expired
#   wronghost.pem/wronghost.key   a certificate for another host name
#   selfsigned.pem/selfsigned.key localhost, self-signed
#   untrusted.pem/untrusted.key   localhost, signed by a second CA that nobody trusts
set -euo pipefail
cd "$1"
days=7
subj() { echo "/CN=$1/O=Varnholt Test"; }

cat >ca.ext <<'X'
basicConstraints=critical,CA:TRUE
keyUsage=critical,keyCertSign,cRLSign
subjectKeyIdentifier=hash
X
cat >server.ext <<'X'
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1
X
cat >wronghost.ext <<'X'
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=DNS:wrong.varnholt.example
X

make_ca() {
    openssl req -new -newkey rsa:2048 -nodes -keyout "$1.key" -subj "$(subj "$2")" -out "$1.csr"
    openssl x509 -req -in "$1.csr" -signkey "$1.key" -days $days -extfile ca.ext -out "$1.pem"
}
make_leaf() { # name ca ext cn
    openssl req -new -newkey rsa:2048 -nodes -keyout "$1.key" -subj "$(subj "$4")" -out "$1.csr"
    openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial \
        -days $days -extfile "$3" -out "$1.pem"
}

make_ca ca "Varnholt Test CA"
openssl x509 -in ca.pem -outform DER -out ca.der
make_leaf server ca server.ext localhost
make_leaf wronghost ca wronghost.ext wrong.varnholt.example
make_ca other "Varnholt Untrusted CA"
make_leaf untrusted other server.ext localhost
openssl req -x509 -newkey rsa:2048 -nodes -keyout selfsigned.key -subj "$(subj localhost)" \
    -days $days -addext "subjectAltName=DNS:localhost" -out selfsigned.pem
# An expired leaf: a validity that ended yesterday (openssl 3 x509 lacks -not_before, so use a
# throwaway ca database).
mkdir -p expdb && : >expdb/index.txt && echo 01 >expdb/serial
cat >exp.cnf <<X
[ca]
default_ca=x
[x]
database=expdb/index.txt
serial=expdb/serial
new_certs_dir=expdb
default_md=sha256
policy=p
copy_extensions=none
[p]
commonName=supplied
X
openssl req -new -newkey rsa:2048 -nodes -keyout expired.key -subj "/CN=localhost" -out expired.csr
openssl ca -batch -config exp.cnf -cert ca.pem -keyfile ca.key -in expired.csr \
    -startdate 20200101000000Z -enddate 20200201000000Z -extfile server.ext -out expired.pem
rm -f ./*.csr
