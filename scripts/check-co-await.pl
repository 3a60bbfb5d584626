#!/usr/bin/perl
# Finds `co_await` applied to the temporary result of a call (`co_await player->stop()`,
# `co_return co_await read(t)`, `co_await [&] { ... }()`) in the C++ sources and fails with the
# file and line of each. GCC 12 frees such a temporary too early in some coroutine frames; the
# awaited task goes into a named local first (`auto stopping = player->stop(); co_await stopping;`).
#
# Usage: check-co-await.pl [file or folder ...]   (default: the sources git knows in this checkout)
#        check-co-await.pl --self-test            (plants cases in a temporary folder and checks
#                                                  that exactly the faulty ones are reported)
use strict;
use warnings;
# Only modules of perl-base, which every Debian system has.
use Cwd ();
use File::Basename qw(dirname);
use File::Spec;
use File::Temp qw(tempdir);

my $sourcePattern = qr/\.(?:cpp|cc|cxx|h|hpp|hh|ipp)$/;

# Blanks comments and the contents of string and character literals, keeping every newline so
# that offsets still give the right line.
sub blankNonCode {
    my ($text) = @_;
    $text =~ s{
        ( //[^\n]* )
      | ( /\*.*?\*/ )
      | ( R"([^()\\\s]{0,16})\(.*?\)\4" )
      | ( "(?:\\.|[^"\\\n])*" )
      | ( (?<![0-9A-Za-z_])'(?:\\.|[^'\\\n])+' )
    }{ my $m = $&; $m =~ s/[^\n]/ /g; $m }gsex;
    return $text;
}

# Skips a balanced group that opens at $pos; returns the offset after it, or -1.
sub skipGroup {
    my ($text, $pos) = @_;
    my %close = ('(' => ')', '[' => ']', '{' => '}');
    my @stack;
    my $len = length $text;
    for (my $i = $pos; $i < $len; ++$i) {
        my $c = substr($text, $i, 1);
        if (exists $close{$c}) {
            push @stack, $close{$c};
        } elsif ($c eq ')' || $c eq ']' || $c eq '}') {
            return -1 if !@stack || pop(@stack) ne $c;
            return $i + 1 if !@stack;
        }
    }
    return -1;
}

# Reads the operand of a `co_await` starting at $pos and tells whether it is a call's result.
sub awaitsACall {
    my ($text, $pos) = @_;
    my $len = length $text;
    my $operand = '';
    my $calls = 0;
    my $i = $pos;
    $i++ while $i < $len && substr($text, $i, 1) =~ /\s/;
    while ($i < $len) {
        my $rest = substr($text, $i, 64);
        if ($rest =~ /^([A-Za-z_][A-Za-z0-9_]*)/) {
            $operand .= $1;
            $i += length $1;
        } elsif ($rest =~ /^(::|\.|->|\*|&)/) {
            $operand .= $1;
            $i += length $1;
        } elsif ($rest =~ /^<(?=[^;<>(){}]*>)/ && $operand =~ /[A-Za-z0-9_]$/) {
            # Template arguments of a name (`make<int>(...)`).
            my $end = index($text, '>', $i);
            $operand .= substr($text, $i, $end + 1 - $i);
            $i = $end + 1;
        } elsif ($rest =~ /^[(\[{]/) {
            my $end = skipGroup($text, $i);
            last if $end < 0;
            my $group = substr($text, $i, $end - $i);
            my $opening = substr($group, 0, 1);
            if ($opening eq '(' && $operand ne '' && $operand !~ /(?:::|\.|->|\*|&)$/) {
                # A call, unless it only moves a name: std::move(task).
                my $inner = substr($group, 1, -1);
                $calls++ unless $operand =~ /(?:^|::)move$/ && $inner =~ /^\s*[A-Za-z_][A-Za-z0-9_.]*\s*$/;
            } elsif ($opening eq '(' && $operand eq '') {
                # A parenthesised operand: look inside it.
                $calls++ if awaitsACall(substr($group, 1, -1), 0);
            } elsif ($opening eq '[' && $operand eq '') {
                $operand .= '[lambda]'; # its body and the call that follows
            } elsif ($opening eq '{' && $operand !~ /^\[lambda\]/) {
                last; # a brace-initialised object, or the end of the expression
            }
            $operand .= $opening;
            $i = $end;
        } elsif ($rest =~ /^\s+/) {
            # Whitespace inside the operand only before something that continues it.
            my $after = substr($text, $i + length($&), 2);
            last unless $after =~ /^(?:\(|::|\.|->|\[)/;
            $i += length $&;
        } else {
            last;
        }
    }
    return $calls > 0;
}

# Reports every faulty co_await of one file; returns the list of "file:line: text" lines.
sub checkFile {
    my ($path, $shown) = @_;
    open(my $fh, '<', $path) or die "check-co-await: cannot read $path: $!\n";
    local $/;
    my $original = <$fh>;
    close $fh;
    return () unless $original =~ /co_await/;
    my $text = blankNonCode($original);
    my @lines = split /\n/, $original, -1;
    my @faults;
    while ($text =~ /\bco_await\b/g) {
        my $at = $-[0];
        next unless awaitsACall($text, pos($text));
        my $line = (substr($text, 0, $at) =~ tr/\n//) + 1;
        (my $code = $lines[$line - 1]) =~ s/^\s+|\s+$//g;
        push @faults, "$shown:$line: co_await of a call's temporary result (keep the task in a named local first): $code";
    }
    return @faults;
}

sub sourcesUnder {
    my (@roots) = @_;
    my @files;
    my @pending = @roots;
    while (@pending) {
        my $path = shift @pending;
        if (-f $path) {
            push @files, $path if $path =~ $sourcePattern || grep { $_ eq $path } @roots;
            next;
        }
        next unless -d $path;
        # Build folders and the repository's own data hold no sources of ours.
        next if $path =~ m{/(?:build[^/]*|\.git)$};
        opendir(my $dh, $path) or die "check-co-await: cannot list $path: $!\n";
        push @pending, map { "$path/$_" } grep { $_ ne '.' && $_ ne '..' } readdir $dh;
        closedir $dh;
    }
    return sort @files;
}

sub checkTree {
    my (@roots) = @_;
    my @files;
    my $base;
    if (@roots) {
        @files = sourcesUnder(@roots);
    } else {
        # Paths are shown from the top of the checkout.
        $base = Cwd::abs_path(dirname(Cwd::abs_path($0)) . '/..');
        my $listed = -e "$base/.git" ? `git -C '$base' ls-files -z 2>/dev/null` : undef;
        if (defined $listed && $? == 0) {
            @files = map { "$base/$_" } grep { $_ =~ $sourcePattern } split /\0/, $listed;
        } else {
            @files = sourcesUnder($base);
        }
    }
    my @faults;
    for my $file (@files) {
        next unless -f $file;
        push @faults, checkFile($file, defined $base ? File::Spec->abs2rel($file, $base) : $file);
    }
    return @faults;
}

sub selfTest {
    my $dir = tempdir(CLEANUP => 1);
    # Each planted line ends in "// BAD" when the check must report it; the marker is a comment,
    # so it cannot affect what the check sees.
    my $planted = <<'EOF';
QCoro::Task<> planted(Player* player, Task<> stopping, std::shared_ptr<Player> self) {
    co_await player->stop(); // BAD
    co_await
        QCoro::sleepFor(std::chrono::milliseconds(10)); // BAD
    if (co_await self->start(device, path)) co_return; // BAD
    const auto bytes = co_await decoder.readSamples(t, 100); // BAD
    co_return co_await readSliceSamples(slot, info, SliceTiming{1, 2, 3}, t, length); // BAD
    co_await [&]() -> QCoro::Task<> { co_return; }(); // BAD
    co_await std::move(make()); // BAD
    co_await (player->stop()); // BAD
    co_await make<int>(1); // BAD
    co_await qCoro(object, &Object::ready); // BAD
    co_await stopping;
    co_await std::move(stopping);
    co_await *pending;
    co_await self->pending;
    auto waiting = player->stop();
    co_await waiting;
    // co_await player->stop(); in a comment
    const char* text = "co_await player->stop();";
    /* co_await
       player->stop(); */
    co_return;
}
EOF
    my $file = "$dir/planted.cpp";
    open(my $fh, '>', $file) or die "check-co-await: cannot write $file: $!\n";
    print $fh $planted;
    close $fh;
    my @expected;
    my $n = 0;
    for my $line (split /\n/, $planted) {
        ++$n;
        push @expected, $n if $line =~ m{// BAD$};
    }
    # The second case spans two lines and is reported where its co_await stands.
    @expected = map { $_ == 4 ? 3 : $_ } @expected;
    my @found = map { /:(\d+): / ? $1 : () } checkFile($file, 'planted.cpp');
    my $want = join(',', @expected);
    my $got = join(',', @found);
    if ($want ne $got) {
        print STDERR "check-co-await self-test failed: expected lines $want, reported $got\n";
        return 1;
    }
    print "check-co-await self-test: the " . scalar(@expected) . " planted faults are reported, nothing else\n";
    return 0;
}

if (@ARGV && $ARGV[0] eq '--self-test') {
    exit selfTest();
}
my @faults = checkTree(@ARGV);
if (@faults) {
    print STDERR "$_\n" for @faults;
    exit 1;
}
exit 0;
