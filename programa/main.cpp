// The entry.
#include "programa/programa.h"

// Passes the arguments unchanged to PRG_Principal, whose return value becomes the exit status.
int main(int argc, char** argv) {
    return PRG_Principal(argc, argv);
}
