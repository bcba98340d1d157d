#!/usr/bin/python3
"""Usage: kernel-code-diff.py [--context N] LINUX_LISTING WINDOWS_LISTING

Compares the instruction streams of two `objdump -d -r -C --no-show-raw-insn` listings of the same
kernel object (the 32-bit x86 Linux and the 32-bit Windows build), function by function, as far as
the two can be the same: addresses, branch targets, alignment padding, symbol prefixes and the
displacements of relocated operands are left out, every branch target being the index of the
instruction it reaches. The Windows build's assembler writes every aligned vector move as an
unaligned one (cmake/windows.cmake): those moves are read as unaligned on both sides and counted.
Prints a line per function, and for each function that differs a unified diff of its normalised
instructions (N lines of context, 2 by default). Ends with status 0 whether or not they differ,
1 when a listing cannot be read.
"""
import difflib
import re
import sys

HEADER = re.compile(r"^[0-9a-f]+ <(.*)>:$")
INSTRUCTION = re.compile(r"^\s*([0-9a-f]+):\t(.*)$")
RELOCATION = re.compile(r"^\s*[0-9a-f]+: (R_386_\w+|dir32|DISP32|secrel32|rva32)\s+(\S+)")
# A direct jump or call: objdump gives the target's address and, in angle brackets, its symbol
# and offset (symbols being demangled, the brackets nest).
BRANCH_TARGET = re.compile(r"^((?:j[a-z]+|call|loop[a-z]*) )([0-9a-f]+) <(.*?)(\+0x[0-9a-f]+)?>$")
# Alignment padding as GNU as fills it on 32-bit x86.
PADDING = re.compile(
    r"^(nop[wl]?\b.*|xchg\s+%ax,%ax|data16\b.*|cs nopw.*|"
    r"lea\s+(0x0)?\(%(e[sd]i)(,%eiz,1|,%e[sd]i,1)?\),%\3|mov\s+%(e[sd]i),%\5)$")
ALIGNED_MOVE = re.compile(r"^(v?)mov(aps|apd|dqa(32|64)?)\b")
UNALIGNED = {"aps": "ups", "apd": "upd", "dqa": "dqu", "dqa32": "dqu32", "dqa64": "dqu64"}


def normalise_symbol(name):
    # The Windows listing's symbols carry the 32-bit Windows prefix "_" (demangled names do not);
    # a section's constants may sit in .rodata.cst16 or .rdata, at another offset.
    name = re.sub(r"\+0x[0-9a-f]+$", "", name)
    if re.match(r"^\.(rodata|rdata)", name):
        return ".rodata"
    return name[1:] if name.startswith("_") and not name.startswith("__") else name


def read_listing(path):
    """Returns {function: ([instruction text], aligned move count)}, functions in listing order."""
    functions = {}
    current = None
    raw = []  # (address, text, relocation) of the current function

    def finish():
        if current is None:
            return
        kept = [(address, text, reloc) for address, text, reloc in raw
                if not PADDING.match(text)]
        index_at = {}
        for index, (address, _, _) in enumerate(kept):
            index_at.setdefault(address, index)
        addresses = sorted(index_at)
        lines = []
        aligned = 0
        for address, text, reloc in kept:
            text = re.sub(r"\s+", " ", text.split("#")[0].strip())
            match = ALIGNED_MOVE.match(text)
            if match:
                aligned += 1
                text = ALIGNED_MOVE.sub(
                    lambda m: m.group(1) + "mov" + UNALIGNED[m.group(2)], text, count=1)
            target = BRANCH_TARGET.match(text)
            if reloc:
                # The operand's displacement is the relocation's addend on 32-bit x86.
                if target:
                    text = target.group(1).strip()
                text = re.sub(r"0x[0-9a-f]+", "REL", text) + " ; " + reloc
            elif target and normalise_symbol(target.group(3)) == current:
                target_address = int(target.group(2), 16)
                following = [a for a in addresses if a >= target_address]
                text = target.group(1) + ("L%d" % index_at[following[0]] if following else "END")
            elif target:
                text = target.group(1) + normalise_symbol(target.group(3))
            lines.append(text)
        functions[current] = (lines, aligned)

    with open(path, encoding="utf-8", errors="replace") as listing:
        for line in listing:
            line = line.rstrip("\n")
            header = HEADER.match(line)
            if header:
                finish()
                current = normalise_symbol(header.group(1))
                raw = []
                continue
            if current is None:
                continue
            reloc = RELOCATION.match(line)
            if reloc and raw:
                address, text, _ = raw[-1]
                raw[-1] = (address, text, normalise_symbol(reloc.group(2)))
                continue
            instruction = INSTRUCTION.match(line)
            if instruction:
                raw.append((int(instruction.group(1), 16), instruction.group(2), None))
    finish()
    return functions


def main(argv):
    context = 2
    if len(argv) >= 2 and argv[0] == "--context":
        context = int(argv[1])
        argv = argv[2:]
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 1
    try:
        linux = read_listing(argv[0])
        windows = read_listing(argv[1])
    except OSError as error:
        sys.stderr.write("kernel-code-diff: %s\n" % error)
        return 1
    if not linux or not windows:
        sys.stderr.write("kernel-code-diff: no function in %s\n" % (argv[0] if not linux else argv[1]))
        return 1
    same = 0
    for name in list(linux) + [n for n in windows if n not in linux]:
        if name not in windows or name not in linux:
            side = "Linux" if name in linux else "Windows"
            print("only in the %s build: %s" % (side, name))
            continue
        (ours, aligned), (theirs, _) = linux[name], windows[name]
        note = " (%d aligned vector moves written unaligned)" % aligned if aligned else ""
        if ours == theirs:
            same += 1
            print("same, %d instructions%s: %s" % (len(ours), note, name))
            continue
        matcher = difflib.SequenceMatcher(None, ours, theirs, autojunk=False)
        changed_ours = sum(i2 - i1 for tag, i1, i2, _, _ in matcher.get_opcodes() if tag != "equal")
        changed_theirs = sum(j2 - j1 for tag, _, _, j1, j2 in matcher.get_opcodes()
                             if tag != "equal")
        print("DIFFERS, %d instructions on Linux, %d on Windows; %d and %d of them not in the "
              "other%s: %s" % (len(ours), len(theirs), changed_ours, changed_theirs, note, name))
        for line in difflib.unified_diff(ours, theirs, "linux", "windows", n=context, lineterm=""):
            print("    " + line)
    print("%d of %d functions the same" % (same, len(set(linux) | set(windows))))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
