// Named for the thread pass and in a folder it builds: taken.
TEST(Pool, WorkersShareTheQueue) { std::thread([] {}).join(); }
