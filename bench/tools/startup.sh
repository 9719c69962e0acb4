#!/bin/sh
# Start-up cost of a console tool: grabpaint on empty standard input against a do-nothing C
# program, timed pair by pair (one run of each, in turn), so that drifts of the machine hit both
# alike. Prints the median and mean of the per-pair differences; the target is at most 1.5 ms.
#
#   bench/tools/startup.sh [BIN_DIR] [PAIRS]     (defaults: build/bin, 2000)
set -eu

bin_dir=${1:-build/bin}
pairs=${2:-2000}
tool="$bin_dir/grabpaint"
[ -x "$tool" ] || { echo "startup.sh: $tool not found (build first)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# The baseline: a program that does nothing.
printf 'int main(void) { return 0; }\n' > "$work/nothing.c"
cc -O2 -o "$work/nothing" "$work/nothing.c"

# The timer: runs the two programs in turn with standard input and output on /dev/null and keeps
# the difference of each pair.
cat > "$work/pairs.c" <<'C'
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double runOnce(char *path) {
  struct timespec a, b;
  clock_gettime(CLOCK_MONOTONIC, &a);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    char *argv[] = {path, NULL};
    execv(path, argv);
    _exit(127);
  }
  int status;
  waitpid(pid, &status, 0);
  clock_gettime(CLOCK_MONOTONIC, &b);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "%s failed (status %d)\n", path, status);
    exit(1);
  }
  return (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
}

static int compare(const void *a, const void *b) {
  double x = *(const double *)a, y = *(const double *)b;
  return (x > y) - (x < y);
}

int main(int argc, char **argv) {
  int pairs = atoi(argv[3]);
  double *diff = malloc(sizeof(double) * pairs), *base = malloc(sizeof(double) * pairs);
  double sum = 0;
  for (int i = 0; i < 20; ++i) runOnce(argv[1]), runOnce(argv[2]); /* warm the caches */
  for (int i = 0; i < pairs; ++i) {
    base[i] = runOnce(argv[1]);
    diff[i] = runOnce(argv[2]) - base[i];
    sum += diff[i];
  }
  qsort(diff, pairs, sizeof(double), compare);
  qsort(base, pairs, sizeof(double), compare);
  printf("pairs: %d\n", pairs);
  printf("do-nothing program, median: %.3f ms\n", base[pairs / 2]);
  printf("grabpaint minus do-nothing, median: %.3f ms, mean: %.3f ms (target <= 1.5 ms)\n",
         diff[pairs / 2], sum / pairs);
  return diff[pairs / 2] <= 1.5 ? 0 : 2;
}
C
cc -O2 -o "$work/pairs" "$work/pairs.c"

# A private simulated board, so the run touches no one's store.
TESSEL_SIM_DIR="$work/sim" "$bin_dir/tesselsim" init >/dev/null
TESSEL_SIM_DIR="$work/sim" "$work/pairs" "$work/nothing" "$tool" "$pairs"
