-- The Neovim set-up of doc/language-server.md, run as it is written there:
-- its `lua` block is read from the page and run, then a faulty script in a
-- project folder with the natives the block names is opened, and its
-- diagnostic must arrive from `vorlane --lsp` (found on the PATH, as the
-- page says). A second script of the same folder shares the client.
-- Run as: VORLANE_DOC=doc/language-server.md PATH=<folder of vorlane>:$PATH
--   nvim --headless --clean -c 'luafile neovim-example.lua'
-- Quits with status 0 when every check holds, 1 otherwise.

local failures = {}
local function check(condition, what)
  if not condition then table.insert(failures, what) end
end

local function write(path, lines)
  vim.fn.mkdir(vim.fn.fnamemodify(path, ':h'), 'p')
  vim.fn.writefile(lines, path)
end

-- The page's first `lua` block under "### Neovim".
local function example(page)
  local lines, inside, seen = {}, false, false
  for _, line in ipairs(vim.fn.readfile(page)) do
    if line == '### Neovim' then
      seen = true
    elseif seen and not inside and line == '```lua' then
      inside = true
    elseif inside and line == '```' then
      return table.concat(lines, '\n')
    elseif inside then
      table.insert(lines, line)
    end
  end
  return nil
end

local function run()
  local code = example(os.getenv('VORLANE_DOC'))
  check(code ~= nil, 'the page has a lua block under "### Neovim"')
  if not code then return end
  local chunk, problem = loadstring(code)
  check(chunk ~= nil, 'the block is Lua: ' .. tostring(problem))
  if not chunk then return end
  local ran, err = pcall(chunk)
  check(ran, 'the block runs: ' .. tostring(err))

  -- A project folder: its vorlane.toml marks the root the block finds; the
  -- natives where the block's init_options name them.
  local root = vim.fn.tempname()
  write(root .. '/vorlane.toml', { '' })
  write(root .. '/natives/common.j', { 'type widget extends handle', 'type unit extends widget' })
  write(root .. '/natives/Blizzard.j', { 'function BJDebugMsg takes string msg returns nothing', 'endfunction' })
  write(root .. '/maps/a.j', {
    'function Show takes unit u returns nothing',
    '    call BJDebugMsg(Missing)',
    'endfunction',
  })
  write(root .. '/maps/b.j', { 'function Other takes nothing returns nothing', '    call Nothing()', 'endfunction' })

  vim.cmd('edit ' .. root .. '/maps/a.j')
  local a = vim.api.nvim_get_current_buf()
  check(vim.bo[a].filetype == 'jass', 'the block makes .j files jass: ' .. vim.bo[a].filetype)
  local got = vim.wait(10000, function() return #vim.diagnostic.get(a) > 0 end, 20)
  check(got, 'diagnostics arrive')
  local d = vim.diagnostic.get(a)[1] or {}
  -- Only the undeclared name: BJDebugMsg and unit come from the natives.
  check(#vim.diagnostic.get(a) == 1, 'one diagnostic, found ' .. #vim.diagnostic.get(a))
  check(d.message == "Undeclared identifier 'Missing'", 'the message: ' .. tostring(d.message))
  check(d.lnum == 1, 'the line: ' .. tostring(d.lnum))

  vim.cmd('edit ' .. root .. '/maps/b.j')
  local b = vim.api.nvim_get_current_buf()
  got = vim.wait(10000, function() return #vim.diagnostic.get(b) > 0 end, 20)
  check(got, 'the second script gets its diagnostic')
  local clients = {}
  for _, client in pairs(vim.lsp.buf_get_clients(a)) do clients[client.id] = true end
  for _, client in pairs(vim.lsp.buf_get_clients(b)) do
    check(clients[client.id], 'the scripts of one folder share the client')
  end
  for _, client in pairs(vim.lsp.get_active_clients()) do client.stop() end
end

local ok, err = pcall(run)
check(ok, 'no error: ' .. tostring(err))
if #failures > 0 then
  io.stderr:write('neovim-example.lua: ' .. table.concat(failures, '\n  ') .. '\n')
  vim.cmd('cquit 1')
else
  io.stdout:write('neovim-example.lua: the documented set-up works\n')
  vim.cmd('qall!')
end
