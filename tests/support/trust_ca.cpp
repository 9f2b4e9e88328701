// Adds a DER certificate to the current user's Root store of the Wine prefix it runs in, so that
// WinHTTP accepts the test servers' certificates. Usage: trust_ca.exe <file.der>
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <vector>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        fwprintf(stderr, L"usage: trust_ca <file.der>\n");
        return 2;
    }
    FILE* file = _wfopen(argv[1], L"rb");
    if (file == nullptr) {
        fwprintf(stderr, L"cannot open %ls\n", argv[1]);
        return 1;
    }
    std::vector<unsigned char> der;
    unsigned char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) {
        der.insert(der.end(), chunk, chunk + got);
    }
    fclose(file);
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                     CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    if (store == nullptr) {
        fwprintf(stderr, L"CertOpenStore failed %lu\n", GetLastError());
        return 1;
    }
    const BOOL added = CertAddEncodedCertificateToStore(
        store, X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()),
        CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(store, 0);
    if (!added) {
        fwprintf(stderr, L"CertAddEncodedCertificateToStore failed %lu\n", GetLastError());
        return 1;
    }
    return 0;
}
