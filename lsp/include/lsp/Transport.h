#pragma once
// Runs the server over two file descriptors until the client says exit or goes away.

namespace lsp {

// Reads framed messages from in, writes framed answers to out. Returns the exit
// code: 0 after shutdown and exit, 1 after an exit without shutdown, after the
// input ended or when the output is gone.
int RunServer(int in, int out);

}  // namespace lsp
