Ttype unit extends handle
native GetUnit takes integer i returns unit

#####
globals
unit u = GetUnit(1)
unit u = null
endglobals

#####
function f takes nothing returns integer
local unit v = u
return "x"
endfunction

#####
globals
integer i = $
endglobals
