# Makes the collections of the real-window test out of the example match: "tactic K" is
# tactic 1 of the example match with the six bytes at 100 in its block replaced by K in six
# decimal digits, so every K is a tactic of its own (a digit can start no block).
#
#   tclsh make-collection.tcl matches MATCH FOLDER FIRST COUNT SECOND NAME
#       FOLDER/NAME-K.pkm for K from FIRST on, COUNT files: the example match holding tactic K
#       in its first block and tactic SECOND + K in the second (made from its own second block)

proc readBytes {file} {
    set channel [open $file rb]
    set bytes [read $channel]
    close $channel
    return $bytes
}

proc writeBytes {file bytes} {
    set channel [open $file wb]
    puts -nonewline $channel $bytes
    close $channel
}

# The bytes with the block that starts at `start` marked as tactic k.
proc marked {bytes start k} {
    set at [expr {$start + 100}]
    return [string replace $bytes $at [expr {$at + 5}] [format %06d $k]]
}

# Where the first two blocks of a match start: the C1 of each "00 C1 06".
proc blockStarts {bytes} {
    set first [expr {[string first "\x00\xc1\x06" $bytes] + 1}]
    set second [expr {[string first "\x00\xc1\x06" $bytes [expr {$first + 882}]] + 1}]
    if {$first == 0 || $second == 0} {
        error "the match holds fewer than two tactics"
    }
    return [list $first $second]
}

lassign $argv kind from folder first count second name
set bytes [readBytes $from]
file mkdir $folder
lassign [blockStarts $bytes] one two
for {set k $first} {$k < $first + $count} {incr k} {
    writeBytes [file join $folder $name-$k.pkm] \
        [marked [marked $bytes $one $k] $two [expr {$second + $k}]]
}
