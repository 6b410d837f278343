// zlbwrap IN OUT: packs a file into a ZLB container, the form in which the
// 3D archive stores resource files (store OUT in the archive as the file's
// name with ".zlb" appended).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/scene3d/zlb_writer.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN OUT\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "zlbwrap: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string container = scene3dtools::WrapZlb(bytes);
    if (container.empty()) {
        std::fprintf(stderr, "zlbwrap: cannot pack %s\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    if (!out.write(container.data(), static_cast<std::streamsize>(container.size())) || !out.flush()) {
        std::fprintf(stderr, "zlbwrap: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
