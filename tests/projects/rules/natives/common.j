type agent extends handle
type unit extends agent
native KillUnit takes unit whichUnit returns nothing
globals
    integer count = 0
endglobals
