// Says whether the engine of this build lets an open database see another
// program's commits: exit status 0 when it does, 1 when it does not, 2 on
// an error. Works on a scratch copy given as its argument (which it changes).
#include "freshviews.h"

#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fresh_views_probe SCRATCH.mdb\n");
        return 2;
    }
    try {
        return orvane::test::engineNoticesOtherCommits(argv[1]) ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "fresh_views_probe: %s\n", e.what());
        return 2;
    }
}
