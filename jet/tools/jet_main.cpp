#include <cstdio>

int main()
{
    std::fputs("jet: not built yet\n", stderr);
    return 1;
}
