% Run by octave_package_check.cmake in a temporary HOME, once per PHASE:
%   'install'  pkg install ARCHIVE, which must then be listed;
%   'use'      in a later session: pkg load patchmex, every module in MODULES
%              the package's binary and listed by `help patchmex`,
%              patchmex_selftest and a call of each,
%              pkg unload, pkg uninstall patchmex, then no package listed.
% pkg writes only below PREFIX: its lists and install folders point there.
% The pkg lines are the ones a user types.
try
  pkg('prefix', fullfile(prefix, 'packages'), fullfile(prefix, 'arch'));
  pkg('local_list', fullfile(prefix, 'local_list'));
  pkg('global_list', fullfile(prefix, 'global_list'));
  switch phase
    case 'install'
      pkg('install', archive);
      installed = pkg('list');
      if numel(installed) ~= 1 || ~strcmp(installed{1}.name, 'patchmex')
        error('after pkg install, pkg list does not hold patchmex alone');
      end
      printf('installed in %s\n', installed{1}.dir);
    case 'use'
      pkg load patchmex
      installed = pkg('list');
      dir = installed{1}.dir;
      listing = evalc('help patchmex');
      for k = 1:numel(modules)
        if isempty(strfind(listing, modules{k}))
          error('after pkg load, help patchmex does not list %s:\n%s', modules{k}, listing);
        end
      end
      for k = 1:numel(modules)
        name = modules{k};
        if ~strcmp(which(name), fullfile(dir, [name '.mex']))
          error('after pkg load, %s resolves to "%s", not the package''s', name, which(name));
        end
        % Any call reaches the module: with no input each raises its own
        % error, which the help file's stand-in would not.
        message = '';
        try
          feval(name);
        catch err
          message = err.message;
        end
        if ~strncmp(message, [name ': '], numel(name) + 2) || ...
           ~isempty(strfind(message, 'not on the path'))
          error('%s() raised "%s", not an error of the module', name, message);
        end
        printf('%s() from the package: %s\n', name, message);
      end
      if ~patchmex_selftest()
        error('patchmex_selftest failed');
      end
      pkg unload patchmex
      if ~isempty(which(modules{1}))
        error('after pkg unload, %s is still found', modules{1});
      end
      pkg uninstall patchmex
      if ~isempty(pkg('list'))
        error('after pkg uninstall, pkg list is not empty');
      end
      printf('uninstalled\n');
  end
catch err
  fprintf(2, 'octave package, %s: %s\n', phase, err.message);
  exit(1);
end
exit(0);
