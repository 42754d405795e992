// Settings of the synthetic experiment generator that the shell reads.
#pragma once

extern bool bXPSimStandardParams;  // generate with standard parameters (menu 1019)
