globals
    integer counter = 0
    string label = "map"
endglobals
function Step0 takes integer n returns integer
    local integer k = n * 0 + counter
    if k > 0 then
        set k = k - 1
    endif
    return k
endfunction
function Step1 takes integer n returns integer
    local integer k = n * 1 + counter
    if k > 7 then
        set k = k - 1
    endif
    return k
endfunction
function Step2 takes integer n returns integer
    local integer k = n * 2 + counter
    if k > 14 then
        set k = k - 1
    endif
    return k
endfunction
function Step3 takes integer n returns integer
    local integer k = n * 3 + counter
    if k > 21 then
        set k = k - 1
    endif
    return k
endfunction
function Faulty takes nothing returns nothing
    call Missing()
endfunction
function Step4 takes integer n returns integer
    local integer k = n * 4 + counter
    if k > 28 then
        set k = k - 1
    endif
    return k
endfunction
function Step5 takes integer n returns integer
    local integer k = n * 5 + counter
    if k > 35 then
        set k = k - 1
    endif
    return k
endfunction
function Step6 takes integer n returns integer
    local integer k = n * 6 + counter
    if k > 42 then
        set k = k - 1
    endif
    return k
endfunction
function Step7 takes integer n returns integer
    local integer k = n * 7 + counter
    if k > 49 then
        set k = k - 1
    endif
    return k
endfunction
function Step8 takes integer n returns integer
    local integer k = n * 8 + counter
    if k > 56 then
        set k = k - 1
    endif
    return k
endfunction
function Step9 takes integer n returns integer
    local integer k = n * 9 + counter
    if k > 63 then
        set k = k - 1
    endif
    return k
endfunction
function Step10 takes integer n returns integer
    local integer k = n * 10 + counter
    if k > 70 then
        set k = k - 1
    endif
    return k
endfunction
function Step11 takes integer n returns integer
    local integer k = n * 11 + counter
    if k > 77 then
        set k = k - 1
    endif
    return k
endfunction
function Step12 takes integer n returns integer
    local integer k = n * 12 + counter
    if k > 84 then
        set k = k - 1
    endif
    return k
endfunction
function Step13 takes integer n returns integer
    local integer k = n * 13 + counter
    if k > 91 then
        set k = k - 1
    endif
    return k
endfunction
function Step14 takes integer n returns integer
    local integer k = n * 14 + counter
    if k > 98 then
        set k = k - 1
    endif
    return k
endfunction
function Step15 takes integer n returns integer
    local integer k = n * 15 + counter
    if k > 105 then
        set k = k - 1
    endif
    return k
endfunction
function Step16 takes integer n returns integer
    local integer k = n * 16 + counter
    if k > 112 then
        set k = k - 1
    endif
    return k
endfunction
function Step17 takes integer n returns integer
    local integer k = n * 17 + counter
    if k > 119 then
        set k = k - 1
    endif
    return k
endfunction
function Step18 takes integer n returns integer
    local integer k = n * 18 + counter
    if k > 126 then
        set k = k - 1
    endif
    return k
endfunction
function Step19 takes integer n returns integer
    local integer k = n * 19 + counter
    if k > 133 then
        set k = k - 1
    endif
    return k
endfunction
function Step20 takes integer n returns integer
    local integer k = n * 20 + counter
    if k > 140 then
        set k = k - 1
    endif
    return k
endfunction
function Step21 takes integer n returns integer
    local integer k = n * 21 + counter
    if k > 147 then
        set k = k - 1
    endif
    return k
endfunction
function Step22 takes integer n returns integer
    local integer k = n * 22 + counter
    if k > 154 then
        set k = k - 1
    endif
    return k
endfunction
function Step23 takes integer n returns integer
    local integer k = n * 23 + counter
    if k > 161 then
        set k = k - 1
    endif
    return k
endfunction
function Step24 takes integer n returns integer
    local integer k = n * 24 + counter
    if k > 168 then
        set k = k - 1
    endif
    return k
endfunction
function Step25 takes integer n returns integer
    local integer k = n * 25 + counter
    if k > 175 then
        set k = k - 1
    endif
    return k
endfunction
function Step26 takes integer n returns integer
    local integer k = n * 26 + counter
    if k > 182 then
        set k = k - 1
    endif
    return k
endfunction
function Step27 takes integer n returns integer
    local integer k = n * 27 + counter
    if k > 189 then
        set k = k - 1
    endif
    return k
endfunction
function Step28 takes integer n returns integer
    local integer k = n * 28 + counter
    if k > 196 then
        set k = k - 1
    endif
    return k
endfunction
function Step29 takes integer n returns integer
    local integer k = n * 29 + counter
    if k > 203 then
        set k = k - 1
    endif
    return k
endfunction
