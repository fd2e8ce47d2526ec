function CountDown takes integer n returns integer
    local integer i = n
    local integer total = 0
    loop
        exitwhen i <= 0
        if i == 3 or i == 5 then
            set total = total + i * 2
        else
            set total = total - 1
        endif
        set i = i - 1
    endloop
    debug loop
        exitwhen true
    endloop
    return total
endfunction
