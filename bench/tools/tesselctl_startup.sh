#!/bin/sh
# Start-up of `tesselctl status` against a do-nothing C++ program (linked with the C++ runtime, as
# every program of the kit is), both pinned to one processor and run in turn, run by run, so that
# drifts of the machine hit both alike. Prints the medians of the wall-clock time and of the
# processor time (user and system, which a busy machine disturbs less) and their ratios; the goal
# is 1.15x.
#
#   bench/tools/tesselctl_startup.sh [BIN_DIR] [RUNS]     (defaults: build/bin, 1000)
#
# TESSEL_BENCH_CPU picks the processor (default: the last one online).
set -eu

bin_dir=${1:-build/bin}
runs=${2:-1000}
cpu=${TESSEL_BENCH_CPU:-$(($(nproc) - 1))}
[ -x "$bin_dir/tesselctl" ] || { echo "tesselctl_startup.sh: $bin_dir/tesselctl not found (build first)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

printf 'int main() { return 0; }\n' > "$work/nothing.cpp"
c++ -O2 -Wl,--no-as-needed -o "$work/nothing" "$work/nothing.cpp" -lstdc++ -lm

# The timer: runs the baseline and the command in turn with standard input and output on
# /dev/null and keeps each one's times.
cat > "$work/turns.c" <<'C'
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double cpuMs(const struct rusage *u) {
  return (u->ru_utime.tv_sec + u->ru_stime.tv_sec) * 1e3 + (u->ru_utime.tv_usec + u->ru_stime.tv_usec) / 1e3;
}

/* The wall-clock time of one run; its processor time in *cpu. */
static double runOnce(char **argv, double *cpu) {
  struct timespec a, b;
  struct rusage usage;
  clock_gettime(CLOCK_MONOTONIC, &a);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    execv(argv[0], argv);
    _exit(127);
  }
  int status;
  wait4(pid, &status, 0, &usage);
  clock_gettime(CLOCK_MONOTONIC, &b);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "%s failed (status %d)\n", argv[0], status);
    exit(1);
  }
  *cpu = cpuMs(&usage);
  return (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
}

static int compare(const void *a, const void *b) {
  double x = *(const double *)a, y = *(const double *)b;
  return (x > y) - (x < y);
}

static double median(double *values, int count) {
  qsort(values, count, sizeof(double), compare);
  return values[count / 2];
}

/* turns RUNS BASELINE COMMAND [ARGS...] */
int main(int argc, char **argv) {
  if (argc < 4) return 2;
  int runs = atoi(argv[1]);
  char *baseline[] = {argv[2], NULL};
  char **command = argv + 3;
  double *base = malloc(sizeof(double) * runs), *ours = malloc(sizeof(double) * runs);
  double *baseCpu = malloc(sizeof(double) * runs), *oursCpu = malloc(sizeof(double) * runs);
  double ignored;
  for (int i = 0; i < 20; ++i) runOnce(baseline, &ignored), runOnce(command, &ignored); /* warm the caches */
  for (int i = 0; i < runs; ++i) {
    base[i] = runOnce(baseline, &baseCpu[i]);
    ours[i] = runOnce(command, &oursCpu[i]);
  }
  double wall = median(ours, runs) / median(base, runs);
  double cpu = median(oursCpu, runs) / median(baseCpu, runs);
  printf("runs: %d\n", runs);
  printf("do-nothing C++ program, median: %.3f ms wall, %.3f ms processor\n", median(base, runs),
         median(baseCpu, runs));
  printf("tesselctl status, median:       %.3f ms wall, %.3f ms processor\n", median(ours, runs),
         median(oursCpu, runs));
  printf("ratio: %.2fx wall, %.2fx processor (goal <= 1.15x): %s\n", wall, cpu, wall <= 1.15 ? "met" : "NOT met");
  return wall <= 1.15 ? 0 : 2;
}
C
cc -O2 -o "$work/turns" "$work/turns.c"

# A private simulated board on the fast clock, so the run touches no one's store.
export TESSEL_SIM_DIR="$work/sim"
"$bin_dir/tesselsim" init --fast-clock >/dev/null
cd "$work"
echo "processor $cpu: $(lscpu | sed -n 's/^Model name: *//p')"
taskset -c "$cpu" "$work/turns" "$runs" "$work/nothing" "$bin_dir/tesselctl" status
