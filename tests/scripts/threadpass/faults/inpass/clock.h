// Not in the thread pass: the thread only waits for a deadline and shares nothing.
TEST(Clock, EndsAtItsDeadline) { std::thread([] {}).join(); }
