/* Run first by scripts/wine/ctest.sh: a line on standard output and an exit code that a Wine
 * without its 32-bit loader (which runs nothing and answers 0) cannot give. */
#include <stdio.h>

int main(void) {
    puts("zentrel wine probe");
    return 42;
}
