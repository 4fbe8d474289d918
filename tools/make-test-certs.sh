#!/usr/bin/env bash
# Writes the throw-away certificates of the loopback HTTPS test server into
# tests/fixtures/tls/: a test authority, a server certificate for 127.0.0.1 signed
# by it, and a self-signed server certificate that no test trusts. Nothing here is
# secret; the keys exist only for tests on 127.0.0.1.
set -euo pipefail

out="$(cd "$(dirname "$0")/.." && pwd)/tests/fixtures/tls"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
days=36500

openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days "$days" \
  -subj "/CN=Scrutor Test Authority" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$work/ca.key" -out "$out/ca.pem"

openssl req -newkey rsa:2048 -nodes -sha256 -subj "/CN=127.0.0.1" \
  -keyout "$out/server.key" -out "$work/server.csr"
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n' > "$work/server.ext"
openssl x509 -req -in "$work/server.csr" -CA "$out/ca.pem" -CAkey "$work/ca.key" -CAserial "$work/ca.srl" -CAcreateserial \
  -days "$days" -sha256 -extfile "$work/server.ext" -out "$out/server.pem"

openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days "$days" -subj "/CN=127.0.0.1" \
  -addext "subjectAltName=IP:127.0.0.1,DNS:localhost" \
  -keyout "$out/untrusted.key" -out "$out/untrusted.pem"

echo "make-test-certs: wrote $out"
