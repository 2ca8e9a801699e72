// Stands in for the installer an update package carries: records its arguments and returns.
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    const char *record = std::getenv("ARBORLY_INSTALLER_RECORD");
    if (!record)
        return 1;
    std::FILE *file = std::fopen(record, "w");
    if (!file)
        return 1;
    for (int i = 1; i < argc; ++i)
        std::fprintf(file, "%s\n", argv[i]);
    std::fclose(file);
    return 0;
}
