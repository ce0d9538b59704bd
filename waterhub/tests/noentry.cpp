// A shared library that is no module: it lacks ShowMDIForm and GetDescribe.
extern "C" __attribute__((visibility("default"))) int notAModule()
{
    return 0;
}
