// A run-time error the program's general error handler takes may unwind
// through Qt's widget code (a window's close), which is built without
// exception cleanups: the guards it holds there are never released, so their
// shared count blocks stay. The leak checker of the sanitizer build reads
// these suppressions from the test program itself.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n";
}
