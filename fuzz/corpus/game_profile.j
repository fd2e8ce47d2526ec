globals
    integer count = 0
    integer array slots
endglobals
function cb takes integer i returns nothing
endfunction
function F takes integer slots returns boolean
    local integer slots = 2 // vorlane: ignore[shadow-param]
    local real r = -512. + 1 * .5
    local string s = "say \"hi\""
    local boolean b = r > 0 == false
    // vorlane: ignore[unknown-thing, type-mismatch
    loop
        return r
    endloop
    return b != null
endfunction
// vorlane: ignore-file[late-declaration]
globals
endglobals
