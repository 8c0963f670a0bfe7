// A stand-in for a new program on the update server: asked for its version
// as the real program is, it prints the one in VO_VERSAO_FALSA (so a test
// decides what it announces); anything else ends it with an error.

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "--verificar-versao") == 0) {
        const char *versao = std::getenv("VO_VERSAO_FALSA");
        std::puts(versao ? versao : "0");
        return 0;
    }
    return 1;
}
