/* A stand-in for the plug-in's library that is of another major version:
 * the Python plug-in must refuse it before calling anything else. */
#if defined(__GNUC__)
__attribute__((visibility("default")))
#endif
unsigned cs_version(void)
{
    return 20000;
}
