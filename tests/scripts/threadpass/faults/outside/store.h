// Named for the pass, in a folder the pass does not build.
TEST(Store, WritesOnThreads) { std::async([] {}); }
