# A small X drag source for the real-window tests: one label per file named on the command
# line, each offering its file as a file drag (text/uri-list) when dragged with the left
# button. An argument naming several files joined by "|" makes one label that drags them all,
# as a file manager drags a selection; its text is their names joined by "+". The window is titled "Drag source" and placed at the screen point given first.
# Standard output gets a line "at NAME X Y" per label, the screen point at its centre, once
# the window shows; and a line "dropped NAME accepted|refused" when a drag ends: what the drop
# target last answered while the file hung over it, which is what the drag cursor showed.
# tkdnd 2.6 passes no answer to the end of a drag on X; it keeps the target's last answer
# (XdndStatus) in its own variable.
#
#   wish drag-source.tcl +X+Y FILE...
package require tkdnd

proc dragEnded {label} {
    set answer refused
    if {$::tkdnd::xdnd::_dodragdrop_drop_target_accepts_drop} {
        set answer accepted
    }
    puts "dropped [$label cget -text] $answer"
    flush stdout
}

wm title . "Drag source"
wm geometry . [lindex $argv 0]
set labels {}
foreach argument [lrange $argv 1 end] {
    set files [split $argument |]
    set names {}
    foreach file $files {
        lappend names [file tail $file]
    }
    set label .file[llength $labels]
    label $label -text [join $names +] -width 12 -relief raised -background "light yellow"
    pack $label -fill x -ipady 6
    tkdnd::drag_source register $label DND_Files
    bind $label <<DragInitCmd>> [list list copy DND_Files $files]
    bind $label <<DragEndCmd>> {dragEnded %W}
    lappend labels $label
}
tkwait visibility [lindex $labels end]
foreach label $labels {
    puts "at [$label cget -text] [expr {[winfo rootx $label] + [winfo width $label] / 2}]\
        [expr {[winfo rooty $label] + [winfo height $label] / 2}]"
}
flush stdout
