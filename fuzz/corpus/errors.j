globals
    constant integer X
    code array handlers
    integer array a = 0
endglobals

function Broken takes integer x returns integer
    set y = 1
    x = 5
    call Broken
    local real late = 1
    set x = 1.5 + "a"
    if x = 1 then
        exitwhen true
    else
    else
    endif
    returns 2
endfunction

function Missing takes nothing returns boolean
    loop
endfunction
