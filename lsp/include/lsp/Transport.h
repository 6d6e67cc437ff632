#pragma once
// Runs the server over two file descriptors until the client says exit or goes away.

namespace lsp {

// Reads framed messages from in, writes framed answers to out. Returns the exit
// code when the client says exit or its input ends: 0 after a shutdown request,
// else 1; and 1 when the output is gone.
int RunServer(int in, int out);

}  // namespace lsp
