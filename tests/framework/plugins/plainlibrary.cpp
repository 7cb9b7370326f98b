// An ordinary shared library without plugin metadata.
extern "C" __attribute__((visibility("default"))) int vtestPlainLibraryAnswer()
{
    return 42;
}
