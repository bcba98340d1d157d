#!/usr/bin/perl
# Usage: render_terminal_log.pl LOG [TIMING]
# Prints the text that a terminal shows for what `script` recorded in LOG: the cursor moves, line
# erases and carriage returns that a console writes are carried out on a line of cells, other
# escape sequences (cursor visibility, colours, titles) are dropped, and each line ends at its
# newline. A UTF-8 character is one cell. With TIMING (the file of `script -T`), each line is
# preceded by the seconds after the start at which its last byte arrived, and a tab.
use strict;
use warnings;

my ($log_path, $timing_path) = @ARGV;
die "usage: $0 LOG [TIMING]\n" unless defined $log_path;

open(my $log, '<:raw', $log_path) or die "$log_path: $!\n";
my $data = do { local $/; <$log> };
close $log;
# The first line is the header that `script` writes; the recorded output follows it.
$data =~ s/\A[^\n]*\n//;
# The footer, when the command has ended.
$data =~ s/\n?Script done on [^\n]*\n?\z//;

# Arrival time of every byte: the timing file holds one "delay bytes" line per chunk.
my @arrival;
if (defined $timing_path) {
    open(my $timing, '<', $timing_path) or die "$timing_path: $!\n";
    my $now = 0;
    while (<$timing>) {
        my ($delay, $bytes) = split;
        $now += $delay;
        push @arrival, ($now) x $bytes;
    }
    close $timing;
}

# The line being written: its cells, the cursor column, and the rightmost column the cursor has
# reached. Blanks up to that column count as written: a console may write a blank by moving the
# cursor over it.
my @cells;
my $cursor = 0;
my $reach = 0;
my $line_time = 0;
my @lines;

sub move_to {
    my ($column) = @_;
    $cursor = $column < 0 ? 0 : $column;
    $reach = $cursor if $cursor > $reach;
}

sub write_cell {
    my ($cell) = @_;
    $cells[$cursor] = $cell;
    move_to($cursor + 1);
}

sub line_text {
    return join('', map { $cells[$_] // ' ' } 0 .. $reach - 1);
}

sub end_line {
    my ($time) = @_;
    push @lines, [$time, line_text()];
    @cells = ();
    $cursor = 0;
    $reach = 0;
}

my $at = 0;
my $length = length $data;
while ($at < $length) {
    my $rest = substr($data, $at, 64);
    my ($token, $kind, $count);
    if ($rest =~ /\A\e\[([0-9;?]*)([\x40-\x7e])/) {    # control sequence
        $token = $&;
        ($count, $kind) = ($1, $2);
    } elsif ($rest =~ /\A\e\][^\a\e]*(?:\a|\e\\)/) {    # operating system command
        $token = $&;
        $kind = 'drop';
    } elsif ($rest =~ /\A\e[()#%][\x20-\x7e]|\A\e[\x20-\x7e]/) {    # other escapes
        $token = $&;
        $kind = 'drop';
    } elsif ($rest =~ /\A(?:[\xc0-\xdf][\x80-\xbf]|[\xe0-\xef][\x80-\xbf]{2}|[\xf0-\xf7][\x80-\xbf]{3})/) {
        $token = $&;
        $kind = 'cell';
    } else {
        $token = substr($rest, 0, 1);
        $kind = $token eq "\n" ? 'newline' : $token eq "\r" ? 'return' : $token eq "\b" ? 'back'
              : $token =~ /[\x20-\x7e\x80-\xff]/ ? 'cell' : 'drop';
    }
    $at += length $token;
    my $time = @arrival ? ($arrival[$at - 1] // $arrival[-1]) : 0;
    my $n = defined $count && $count =~ /^[0-9]+$/ ? ($count || 1) : 1;
    if ($kind eq 'cell') {
        write_cell($token);
    } elsif ($kind eq 'newline') {
        end_line($time);
    } elsif ($kind eq 'return') {
        move_to(0);
    } elsif ($kind eq 'back' || $kind eq 'D') {
        move_to($cursor - $n);
    } elsif ($kind eq 'C') {
        move_to($cursor + $n);
    } elsif ($kind eq 'G') {
        move_to($n - 1);
    } elsif ($kind eq 'K' && ($count // '') =~ /^0?$/) {
        splice(@cells, $cursor) if $cursor < @cells;
        $reach = $cursor;
    } elsif ($kind eq 'K' && $count eq '2') {
        @cells = ();
        $reach = $cursor;
    }
    $line_time = $time;
}
# A last line without its newline yet.
push @lines, [$line_time, line_text(), 'unterminated'] if $reach > 0;

for my $line (@lines) {
    print sprintf('%.6f', $line->[0]), "\t" if @arrival;
    print $line->[1];
    print "\n" unless $line->[2];
}
