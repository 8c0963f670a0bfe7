#pragma once

class IBTransaction;

// What the first "Transmitir" of a run would otherwise make cold while the
// user waits, made ahead once the window is on screen:
//  - on a thread of its own: OpenSSL's and xmlsec's start-up, the default
//    certificate read and decoded (only when that needs nobody: no picker,
//    no password), a small NF-e signed in memory with it (from that thread
//    and from a second one, so that the key's blinding for every thread but
//    the first is made too), curl, the trusted roots and a TLS handshake
//    held in memory with that certificate;
//  - on the caller's thread, at once (a few milliseconds, some 40 for an
//    invoice of a thousand items): the workflow's statements prepared on the
//    window's connection, and the newest invoice (when it has at most 1,000
//    items) read and built in memory as the generation would, without
//    numbering, writing or sending anything.
// Nothing is shown, asked, written or sent; every failure only leaves its
// part for the first press. The first call does it; later calls do nothing.
// Call it from the window once it shows, with the window's transaction.
void aquecerTransmissao(IBTransaction &transacao);

// Waits for the thread's part of aquecerTransmissao (benchmarks and tests);
// returns at once when there is none.
void aguardarAquecimentoTransmissao();
