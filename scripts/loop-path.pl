#!/usr/bin/perl
# Usage: loop-path.pl DISASSEMBLY FUNCTION-REGEX FILE:FIRST-LAST...
# Reads `objdump -d -l --inlines -r -C` output of one object (AT&T syntax, source lines from -g)
# and prints the steady-state path of each copy of one loop of the functions whose names match
# FUNCTION-REGEX, for llvm-mca. The loop is given by its statement's source lines (FILE a base
# name): an instruction belongs to it when its line, or a line it was inlined at, lies there. The
# loop's copies are the backward branches (a jump to an address at or below its own, in the same
# function) whose jump and target both belong to it, the outermost of those nested: a jump back
# within the body closes no loop of its own. The steady-state path is the shortest one, in
# instructions, from the head (the target) to one of the copy's backward branches, taken: the
# iteration that finds nothing, when every other path through the loop does more. Each copy is
# printed as "# copy N: FUNCTION+0xHEAD, M instructions", then its instructions, branch targets
# replaced by the label loop_head and each call's target by the name it calls. Exits 1 if no copy
# is found.
use strict;
use warnings;

my ($file, $function_regex, @ranges) = @ARGV;
my @loop_lines = map { /^(.+):(\d+)-(\d+)$/ or die "not FILE:FIRST-LAST: $_"; [ $1, $2, $3 ] } @ranges;
sub in_loop {
    my ($where) = @_;
    for my $at (@$where) {
        my ($f, $l) = @$at;
        return 1 if grep { $f eq $_->[0] && $l >= $_->[1] && $l <= $_->[2] } @loop_lines;
    }
    return 0;
}
open(my $in, '<', $file) or die "$file: $!";

my @functions;  # each: { name, insns => [ { addr, text, where } ] }
my $where = [];  # the instruction's file and line, then those it was inlined at
my $current;
while (<$in>) {
    chomp;
    if (/^([0-9a-f]+) <(.*)>:$/) {
        $current = { name => $2, start => hex($1), insns => [] };
        push @functions, $current;
        $where = [];
    } elsif (m{^inlined by (?:.*/)?([^/\s]+):(\d+)}) {
        $where = [ @$where, [ $1, $2 ] ];
    } elsif (m{^(?:.*/)?([^/\s]+):(\d+)(?: \(discriminator \d+\))?$}) {
        $where = [ [ $1, $2 ] ];
    } elsif ($current && /^\s+[0-9a-f]+: (?:DISP32|IMAGE_REL_\w+|R_X86_64_\w+|dir32)\s+(\S+)/) {
        # A relocation: the symbol the previous instruction refers to.
        $current->{insns}[-1]{symbol} = $1 if @{ $current->{insns} };
    } elsif ($current && /^\s+([0-9a-f]+):\t(.*)$/) {
        my ($addr, $text) = (hex($1), $2);
        $text =~ s/\s+#.*$//;
        $text =~ s/\s+$//;
        push @{ $current->{insns} }, { addr => $addr, text => $text, where => $where };
    }
}

my $copies = 0;
for my $f (grep { $_->{name} =~ /$function_regex/ } @functions) {
    my @insns = @{ $f->{insns} };
    my %index_of = map { $insns[$_]{addr} => $_ } 0 .. $#insns;
    my $target_of = sub {
        my ($i) = @_;
        return $insns[$i]{text} =~ /^(j\w+|call\w?)\s+([0-9a-f]+)\s+</ ? hex($2) : undef;
    };
    # The instructions that may follow instruction i.
    my $successors = sub {
        my ($i) = @_;
        my $text = $insns[$i]{text};
        return () if $text =~ /^(ret|jmp\s+\*)/;
        my @next;
        my $target = $text =~ /^j/ ? $target_of->($i) : undef;
        push @next, $i + 1 unless $text =~ /^jmp\s/ || $i == $#insns;
        push @next, $index_of{$target} if defined $target && exists $index_of{$target};
        return @next;
    };
    # Backward branches of the loop (head index, latch index), the outermost of nested ones.
    my @branches;
    for my $i (0 .. $#insns) {
        next unless $insns[$i]{text} =~ /^j\w+\s/ && in_loop($insns[$i]{where});
        my $target = $target_of->($i);
        next unless defined $target && $target <= $insns[$i]{addr} && exists $index_of{$target};
        next unless in_loop($insns[ $index_of{$target} ]{where});
        push @branches, [ $index_of{$target}, $i ];
    }
    # By head, each with all its backward branches; the heads whose stretch (head to last branch)
    # lies within another's are left out.
    my (%latches, %end);
    for my $b (@branches) {
        push @{ $latches{ $b->[0] } }, $b->[1];
        $end{ $b->[0] } = $b->[1] if ($end{ $b->[0] } // -1) < $b->[1];
    }
    for my $h (keys %end) {
        delete $latches{$h}
            if grep { $_ != $h && $_ <= $h && $end{$h} <= $end{$_} } keys %end;
    }
    for my $head (sort { $a <=> $b } keys %latches) {
        my %is_latch = map { $_ => 1 } @{ $latches{$head} };
        # Breadth first from the head: the first latch reached ends the shortest path.
        my %from = ($head => -1);
        my @queue = ($head);
        my $end;
        while (@queue) {
            my $i = shift @queue;
            if ($is_latch{$i}) {
                $end = $i;
                last;
            }
            for my $n ($successors->($i)) {
                next if exists $from{$n};
                $from{$n} = $i;
                push @queue, $n;
            }
        }
        next unless defined $end;
        my @path;
        for (my $i = $end; $i != -1; $i = $from{$i}) {
            unshift @path, $i;
        }
        ++$copies;
        printf "# copy %d: %s+0x%x, %d instructions\n", $copies, $f->{name},
            $insns[$head]{addr} - $f->{start}, scalar @path;
        print "loop_head:\n";
        for my $i (@path) {
            my $text = $insns[$i]{text};
            if ($text =~ /^(call\w?)\s/) {
                my $call = $1;
                my $name = $insns[$i]{symbol} // ($text =~ /<(?:void )?(?:\(anonymous namespace\)::)?(\w+)/ ? $1 : 'unknown_function');
                $name =~ s/\W+/_/g;
                $text = "$call $name";
            } elsif ($text =~ /^(j\w+)\s+[0-9a-f]+\s+</) {
                $text = "$1 loop_head";
            }
            print "\t$text\n";
        }
    }
}
exit($copies ? 0 : 1);
