function f takes integer i returns integer
return i
endfunction
function g takes nothing returns nothing
local integer array a
local boolean b = true
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
if b then
loop
set a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[a[0]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]] = f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(f(- 1))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
exitwhen not not b
endloop
endif
endfunction
