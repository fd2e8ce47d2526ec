// Faults the two profiles judge apart: a real written "1." (strict only)
// and an integer literal outside 32 bits (a recommended warning).
function Defaults takes nothing returns nothing
    local real r = 1.
    local integer big = 9999999999
endfunction
