/*
 * Hands the arguments to tly_main, whose result becomes the exit status.
 */
#include "run/run.h"

int main(int argc, char** argv) {
  return tly_main(argc, argv);
}
