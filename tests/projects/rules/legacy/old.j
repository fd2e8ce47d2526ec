function main takes nothing returns nothing
    local integer count = 1
    local integer x
    set count = x
endfunction
