"""Runs the micro-benchmark suite as a CPU of one form's level would run the C library, whose
memmove the replace sort's floor copies with; shared by the efficiency commands.

Which forms exist comes from the suite's listing (suite_results.suite_forms); this table says only
what each form's run takes away from the C library's features. AVX2: every AVX-512 feature; SSE2:
also AVX2, AVX and the copy features that come with them. The straight forms run with the CPU's own
level: they are judged against the widest floors. A form the table does not name (NEON, or one
added later) runs with the CPU's own level too. The commands that time builds against each other
(compare_suites.py, code_paddings.py) run the suite as it is (run_quietly).
"""

import os
import subprocess
import sys

import suite_results

_NO_AVX512 = ["-AVX512F", "-AVX512VL", "-AVX512BW", "-AVX512DQ", "-AVX512CD"]
HWCAPS = {
    "avx2": _NO_AVX512,
    "sse2": _NO_AVX512 + ["-AVX2", "-AVX", "-AVX_Fast_Unaligned_Load", "-ERMS"],
}
# A feature the run must then report as not in use.
MUST_BE_OFF = {"avx2": "AVX512F", "sse2": "AVX2"}


class RunError(RuntimeError):
    pass


def tunables(form):
    """GLIBC_TUNABLES for a form's run: empty where nothing is taken away."""
    caps = HWCAPS.get(form)
    return "glibc.cpu.hwcaps=" + ",".join(caps) if caps else ""


def run_form(suite, form, json_path, benchmark_filter, suite_args=()):
    """Runs the suite on the benchmarks matching benchmark_filter as FORM's level, its results to
    json_path (its standard error to json_path + ".err"), and returns them
    (suite_results.Results). RunError if the suite fails or a feature taken away is still in use
    by the C library (the context's c_library_copy_features)."""
    env = dict(os.environ, GLIBC_TUNABLES=tunables(form))
    with open(json_path + ".err", "w", encoding="utf-8") as err:
        status = subprocess.run(
            [suite, f"--benchmark_filter={benchmark_filter}", *suite_args,
             f"--benchmark_out={json_path}", "--benchmark_out_format=json"],
            env=env, stdout=subprocess.DEVNULL, stderr=err).returncode
    if status != 0:
        with open(json_path + ".err", encoding="utf-8") as err:
            sys.stderr.write(err.read())
        raise RunError(f"{suite} failed (exit status {status}) for the {form} form")
    results = suite_results.load(json_path)
    features = str(results.context.get("c_library_copy_features", ""))
    off = MUST_BE_OFF.get(form)
    if off and f"{off}=0" not in features.split():
        raise RunError(f"the C library still uses {off} under GLIBC_TUNABLES={env['GLIBC_TUNABLES']}"
                       f" ({features})")
    return results


def run_quietly(suite, benchmark_filter, min_time, json_path):
    """Runs the suite as it is on the benchmarks matching benchmark_filter, each for at least
    min_time seconds, its output dropped and its results to json_path. RunError if it fails."""
    status = subprocess.run(
        [suite, f"--benchmark_filter={benchmark_filter}", f"--benchmark_min_time={min_time}",
         f"--benchmark_out={json_path}", "--benchmark_out_format=json"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    if status != 0:
        raise RunError(f"{suite} failed (exit status {status})")


def exit_with(command_main):
    """Ends a command that runs the suite with command_main(sys.argv)'s status; a suite that fails
    (RunError) or results that do not read (suite_results.FormatError) end it with the reason on
    standard error and status 1."""
    try:
        sys.exit(command_main(sys.argv))
    except (suite_results.FormatError, RunError) as error:
        print(error, file=sys.stderr)
        sys.exit(1)


def main(argv):
    """Small command for the shell scripts: `suite_runs.py tunables FORM` prints the
    GLIBC_TUNABLES of FORM's run (an empty line where nothing is taken away); `suite_runs.py
    cpu` prints the CPU's description."""
    if len(argv) == 3 and argv[1] == "tunables":
        print(tunables(argv[2]))
        return 0
    if len(argv) == 2 and argv[1] == "cpu":
        print(suite_results.cpu_description())
        return 0
    sys.stderr.write("usage: suite_runs.py tunables FORM | suite_runs.py cpu\n")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
